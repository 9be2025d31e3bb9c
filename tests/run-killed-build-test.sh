#!/usr/bin/env bash
# ./run killed outright (SIGKILL) while it builds takes its build with it, and a run waiting for
# that build goes on only once it has ended: a copy of ./run in a folder of its own, on a tiny
# CMake project whose one step is a compiler that holds a temporary file until it is stopped.
#   tests/run-killed-build-test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
fake="$work/fake"
# The session of the killed run's build, once its compiler has said it.
session=""
cleanup() {
    local pid
    if [ -n "$session" ]; then
        for pid in $(pgrep -s "$session" || true); do
            kill -KILL "$pid" 2>/dev/null || true
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$fake/demo" "$fake/path" "$HOME" "$TMPDIR"

fail() {
    echo "FAIL: $*" >&2
    for file in "$fake/builds" "$work"/err-*; do
        echo "--- $file" >&2
        cat "$file" >&2 || true
    done
    exit 1
}

cp "$root/run" "$fake/"
cat >"$fake/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(killed_build NONE)
add_custom_target(tarvello-demo COMMAND ${CMAKE_SOURCE_DIR}/compile)
add_custom_target(tarvello-sandbox)
add_custom_target(TarvelloSDKResources)
CMAKE
# The first compiler holds its temporary file until it is stopped, then takes a moment to remove
# it; the next one ends at once. Each notes in builds what it does, and an overlap with another.
cat >"$fake/compile" <<'COMPILE'
#!/usr/bin/env bash
cd "$(dirname "$0")"
[ ! -e building ] || echo "overlap" >>builds
: >building
first=yes
! grep -q '^start' builds || first=""
echo "start $$" >>builds
if [ -z "$first" ]; then
    rm building
    echo "end $$" >>builds
    exit 0
fi
read -r -a stat </proc/$$/stat
echo "session ${stat[5]}" >>builds
held=$(mktemp)
stopped() {
    echo "stopping $$" >>builds
    sleep 1
    rm -f "$held" building
    echo "end $$" >>builds
    exit 143
}
trap stopped TERM
sleep 600 &
wait
COMPILE
printf '#!/bin/sh\n' >"$fake/demo/run-demo.sh"
printf '#!/bin/sh\necho "install ok installed"\n' >"$fake/path/dpkg-query"
chmod +x "$fake/compile" "$fake/demo/run-demo.sh" "$fake/path/dpkg-query"
export PATH="$fake/path:$PATH" TARVELLO_JOBS=1

# Waits (with a limit that only tells a wait from one for what never comes) until CONDITION
# holds or process PID has ended.
#   await PID CONDITION...
await() {
    local pid=$1
    shift
    for _ in $(seq 3000); do
        ! "$@" || return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    "$@"
}

# The first run stops while it builds, the second waiting for that build: SIGKILL, which ./run
# cannot catch, and SIGTERM, after which it stops the build and waits for it.
waiting="./run: waiting for the build another run has under way in build"
for signal in KILL TERM; do
    : >"$fake/builds"
    "$fake/run" demo >"$work/out-1" 2>"$work/err-1" &
    first=$!
    await "$first" grep -q '^session ' "$fake/builds" ||
        fail "the first run's build never started"
    session=$(sed -n 's/^session //p' "$fake/builds")
    timeout -k 10 600 "$fake/run" demo >"$work/out-2" 2>"$work/err-2" &
    second=$!
    await "$second" grep -qxF "$waiting" "$work/err-2" || fail "the second run did not wait"

    kill -"$signal" "$first"
    status=0
    wait "$first" 2>/dev/null || status=$?
    if [ "$signal" = TERM ]; then
        [ "$status" -eq 143 ] || fail "./run stopped by SIGTERM ended with status $status"
        grep -q '^end ' "$fake/builds" || fail "./run stopped by SIGTERM ended before its build"
    fi
    status=0
    wait "$second" || status=$?
    [ "$status" -eq 0 ] || fail "the run that waited ended with status $status"
    ! grep -q '^overlap' "$fake/builds" ||
        fail "the second build ran beside that of the run stopped by SIG$signal, which went on"
    sed 's/ [0-9]*$//' "$fake/builds" | grep -v '^session' | paste -sd ' ' |
        grep -qx 'start stopping end start end' ||
        fail "SIG$signal to ./run did not stop its build, or the next began before it ended"
    ended() { ! pgrep -s "$session" >/dev/null; }
    await $$ ended || true
    left=$(pgrep -s "$session" || true)
    [ -z "$left" ] ||
        fail "SIG$signal to ./run left running: $(ps -o pid=,args= -p "${left//$'\n'/,}")"
    [ -z "$(ls -A "$TMPDIR")" ] ||
        fail "SIG$signal to ./run left in the temporary folder: $(ls -A "$TMPDIR")"
done
echo "./run stopped while it builds, even killed, takes its build along; the next run waits for it"
