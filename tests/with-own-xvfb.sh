#!/bin/sh
# Runs a test program on an X server of its own, started for it and stopped
# after it: a test that moves the pointer or the keyboard focus, reads its
# windows' pixels back or owns root-window properties runs beside the other
# tests without sharing their screen.
#   with-own-xvfb.sh [-wm <probe>] <screen> [server args...] -- <program> [args...]
# With -wm, a window manager runs on the server too (xvfb-fixture.sh wm).
here=$(cd "$(dirname "$0")" && pwd)
probe=""
if [ "${1:-}" = "-wm" ]; then probe=$2; shift 2; fi
screen=$1; shift
server_args=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do server_args="$server_args $1"; shift; done
[ "${1:-}" = "--" ] && shift
state=$(mktemp -d "${TMPDIR:-/tmp}/vx-xvfb.XXXXXX") || exit 1
# shellcheck disable=SC2086
if ! "$here/xvfb-fixture.sh" start "$state" "$screen" $server_args; then
    rm -rf "$state"; exit 1
fi
stop() { "$here/xvfb-fixture.sh" stop "$state"; rm -rf "$state"; }
if [ -n "$probe" ] && ! "$here/xvfb-fixture.sh" wm "$state" "$probe"; then
    stop; exit 1
fi
trap 'stop; exit 143' TERM INT HUP
DISPLAY=$(cat "$state/display"); export DISPLAY
"$@"
status=$?
stop
exit $status
