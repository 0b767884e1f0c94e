#!/bin/bash
# Sets up, then builds and runs every test twice through ctest: once with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-test, fuzz targets
# included) and once optimised (build-rel).  The GUI tests start their own
# Xvfb (a CTest fixture on a free display).  Arguments go to both ctest runs.
# VX_TEST_BUILDS=sanitize or =release runs only that one.
#
# Many tests spend most of their time waiting on an X server, a window or
# the interpreter, so ctest runs more tests at once than there are
# processors (VX_TEST_JOBS, twice the processors by default), and the
# optimised build is compiled at the lowest priority while the sanitizer
# build's tests run, in the time they leave the processors idle; its
# output follows theirs.  On two processors that is still sooner than
# making it before or after them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
test_jobs=${VX_TEST_JOBS:-$((2 * jobs))}
# ccache where it is there and not turned off.
launcher=()
if command -v ccache >/dev/null && [ -z "${CCACHE_DISABLE:-}" ]; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
build() {  # build <build dir> <cmake options...>
    local dir=$1; shift
    echo "== $(basename "$dir")"
    # A configuration or build that fails ends this build's run: the tests
    # of an older build are not run in its place.
    # Ninja where the build directory is new (a directory keeps the
    # generator it was made with): it compiles a target's sources while the
    # libraries it links are still being made, where make waits for them.
    local gen=()
    if command -v ninja >/dev/null && [ ! -f "$dir/CMakeCache.txt" ]; then gen=(-G Ninja); fi
    cmake -S "$root" -B "$dir" "${gen[@]}" "${launcher[@]}" "$@" >/dev/null || return 1
    cmake --build "$dir" -j"$jobs" || return 1
}
tests() {  # tests <build dir>
    (cd "$1" && ctest -j"$test_jobs" --output-on-failure --timeout 600 "${args[@]}")
}
args=("$@")
builds=${VX_TEST_BUILDS:-sanitize release}
san=${VX_TEST_BUILD:-$root/build-test}
rel=${VX_TEST_BUILD_REL:-$root/build-rel}
# Warnings are errors in both: the tests keep the code free of them.
san_opts=(-DVX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVX_WERROR=ON)
rel_opts=(-DVX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release -DVX_WERROR=ON)
# Both test builds are compiled by clang (in scripts/packages.txt for the
# fuzz targets already): with gtest's header precompiled once it makes the
# test programs in about half of GCC's time, which on two processors is
# most of a build.  The program's own build and the benchmarks' keep the
# system's compiler.
if command -v clang++ >/dev/null && command -v clang >/dev/null; then
    clang_opts=(-DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)")
    san_opts+=("${clang_opts[@]}")
    rel_opts+=("${clang_opts[@]}")
fi
status=0
if [[ $builds == *sanitize* && $builds == *release* ]]; then
    if build "$san" "${san_opts[@]}"; then
        log=$(mktemp)
        trap 'rm -f "$log"' EXIT
        ( renice -n 19 -p "$BASHPID" >/dev/null; build "$rel" "${rel_opts[@]}" ) >"$log" 2>&1 &
        rel_pid=$!
        tests "$san" || status=1
        rel_ok=0
        wait "$rel_pid" || rel_ok=1
        cat "$log"
        if [ "$rel_ok" -eq 0 ]; then tests "$rel" || status=1; else status=1; fi
    else
        status=1
        build "$rel" "${rel_opts[@]}" && tests "$rel" || status=1
    fi
    exit $status
fi
san_built=0 rel_built=0
if [[ $builds == *sanitize* ]]; then
    if build "$san" "${san_opts[@]}"; then san_built=1; else status=1; fi
fi
if [[ $builds == *release* ]]; then
    if build "$rel" "${rel_opts[@]}"; then rel_built=1; else status=1; fi
fi
if [ "$san_built" -eq 1 ]; then tests "$san" || status=1; fi
if [ "$rel_built" -eq 1 ]; then tests "$rel" || status=1; fi
exit $status
