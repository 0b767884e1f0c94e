#!/bin/sh
# Starts or stops the private X server of a test run.  The server picks a
# free display number itself (-displayfd), so runs never collide.  The
# third argument is the screen (default 1280x1024x24); further arguments
# go to the server (-cc 0: a StaticGray default visual).
#   xvfb-fixture.sh wm <state> <probe>
# then starts a reparenting window manager (twm, on a private configuration:
# no user's file is read) on that server and waits, bounded, until the probe
# (tests/support/wmready.cpp) sees it frame a window; stop ends it first.
set -e
action=$1 state=$2 screen=${3:-1280x1024x24}
shift $(( $# < 3 ? $# : 3 ))
# Ends the process a pid file names, if it is still the program named
# (not another that took its number since), and removes the file.
end_of() {
    if [ -f "$1" ]; then
        pid=$(cat "$1")
        if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$2" ]; then kill "$pid" 2>/dev/null || true; fi
    fi
    rm -f "$1"
}
case $action in
start)
    mkdir -p "$state"
    # A server an earlier start left (ctest --repeat runs each start again
    # before any stop) ends first: one state file, one server.
    end_of "$state/wm-pid" twm
    end_of "$state/pid" Xvfb
    rm -f "$state/display"
    fifo="$state/displayfd.$$"
    rm -f "$fifo"; mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" "$@" -nolisten tcp -ac -noreset 3>"$fifo" \
        >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/pid"
    # The display number arrives on fd 3 once the server is ready.  (-noreset:
    # a server that resets when its last client leaves refuses connections
    # for a moment, and tests connect and disconnect all the time.)
    read -r num <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$num" ]; then echo "Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; fi
    echo ":$num" >"$state/display"
    ;;
wm)
    probe=$screen
    end_of "$state/wm-pid" twm
    # Windows go where their programs ask, else anywhere: no outline for a
    # user to drag out.
    printf '%s\n' RandomPlacement 'UsePPosition "on"' NoGrabServer >"$state/twmrc"
    DISPLAY=$(cat "$state/display") HOME=$state LANG=C LC_ALL=C \
        twm -f "$state/twmrc" >"$state/wm.log" 2>&1 &
    echo $! >"$state/wm-pid"
    if ! DISPLAY=$(cat "$state/display") "$probe" 30; then
        echo "twm did not take the screen" >&2; cat "$state/wm.log" >&2
        kill "$(cat "$state/wm-pid")" 2>/dev/null || true
        rm -f "$state/wm-pid"
        exit 1
    fi
    ;;
stop)
    end_of "$state/wm-pid" twm
    end_of "$state/pid" Xvfb
    rm -f "$state/display"
    ;;
esac
