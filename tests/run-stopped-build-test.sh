#!/usr/bin/env bash
# ./run stopped while it builds (SIGINT, SIGTERM, SIGHUP, or killed outright with SIGKILL) takes
# its whole build with it, passing its signal on (SIGTERM when killed outright), and the run
# waiting for that build goes on once it has ended; a waiting run names the run it waits for, and
# again whenever another takes its turn. A copy of ./run in a folder of its own, on a tiny CMake
# project whose one step is a compiler.
#   tests/run-stopped-build-test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
fake="$work/fake"

# The processes still running (one that has ended but not been waited for yet is none) whose
# folder is in $work: all that the runs started, as they all work in $fake.
#   running
running() {
    local cwd stat
    while read -r cwd; do
        read -r stat 2>/dev/null <"${cwd%/cwd}/stat" || continue
        stat=${stat##*) }
        [ "${stat%% *}" = Z ] || echo "${cwd:6:-4}"
    done < <(find /proc/[0-9]*/cwd -maxdepth 0 -lname "$work*" 2>/dev/null)
}
cleanup() {
    local pid
    for pid in $(running); do
        kill -KILL "$pid" 2>/dev/null || true
    done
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
project(stopped_build NONE)
add_custom_target(tarvello-demo COMMAND ${CMAKE_SOURCE_DIR}/compile)
add_custom_target(tarvello-sandbox)
add_custom_target(TarvelloSDKResources)
CMAKE
# The first compiler holds a temporary file until it is stopped, then takes a moment to remove
# it; the next ones end at once, or once the file hold has gone when it is there. Each notes in
# builds what it does, and an overlap with another. The first one's job in the background, which
# ignores SIGINT as a script's does, notes in left the signal that ends it: none when it is left
# for the stop's last resort, SIGKILL.
cat >"$fake/compile" <<'COMPILE'
#!/usr/bin/env bash
cd "$(dirname "$0")"
[ ! -e building ] || echo "overlap" >>builds
: >building
first=yes
! grep -q '^start' builds || first=""
echo "start $$" >>builds
if [ -z "$first" ]; then
    while [ -e hold ]; do sleep 0.1; done
    rm building
    echo "end $$" >>builds
    exit 0
fi
read -r -a stat </proc/$$/stat
held=$(mktemp)
stopped() {
    echo "stopping $1 $$" >>builds
    sleep 1
    rm -f "$held" building
    echo "end $$" >>builds
    exit $((128 + $(kill -l "$1")))
}
for signal in TERM INT HUP; do
    trap "stopped $signal" "$signal"
done
rm -f listening
mkfifo listening
(
    for signal in TERM HUP; do
        trap "echo $signal >left; exit" "$signal"
    done
    : >listening
    sleep 600 &
    wait
) &
read -r _ <listening || true
rm listening
# From here each of them takes its stop as it should: the test's cue.
echo "session ${stat[5]}" >>builds
# Only a stop ends it: its sleep, which ignores SIGINT as a script's background job does, may get
# ./run's SIGTERM before ninja passes the stop on to this one; it then sleeps again.
while :; do
    sleep 600 &
    wait $! || true
done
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
ended() { ! kill -0 "$1" 2>/dev/null; }
# The line of a run waiting for the build of run PID.
waits_for() { echo "./run: waiting for the build that ./run demo (process $1) has under way in build"; }
# The whole lines of run NAME's errors, not one still being written.
#   lines_of NAME
lines_of() {
    local line
    while IFS= read -r line; do
        printf '%s\n' "$line"
    done 2>/dev/null <"$work/err-$1"
}
# Whether run NAME has said it waits.
waits() { lines_of "$1" | grep -q '^\./run: waiting'; }
# Whether run NAME has said it waits for the build of run PID.
#   names NAME PID
names() { lines_of "$1" | grep -qxF "$(waits_for "$2")"; }
# Starts ./run demo in the background as the run NAME (its output in out-NAME and err-NAME, none
# left of a run before), with SIGINT not ignored, as it is in a script's background job.
start() {
    rm -f "$work/out-$1" "$work/err-$1"
    env --default-signal=INT "$fake/run" demo >"$work/out-$1" 2>"$work/err-$1" &
}
# Starts the run that builds first, and waits until its compiler holds its file.
start_first() {
    : >"$fake/builds"
    rm -f "$fake/left"
    start first
    first=$!
    await "$first" grep -q '^session ' "$fake/builds" || fail "the first run's build never started"
}
# Waits for run PID, which must end by itself, its status in $status.
end_of() {
    await "$1" ended "$1" || fail "a run did not end"
    status=0
    wait "$1" 2>/dev/null || status=$?
}

# Stopped in each way while it builds, the first run takes its build along: its compiler is
# stopped by the signal ./run got (SIGTERM when ./run was killed outright) and ends, what ignores
# that signal gets SIGTERM, none is left for the last resort's SIGKILL, ./run ends after it
# (unless killed outright), and the second run, which waited for that build, goes on; nothing of
# either is left.
for signal in INT TERM HUP KILL; do
    start_first
    start second
    second=$!
    await "$second" waits second || fail "the second run did not wait"
    names second "$first" || fail "the second run did not name the first as it waited"
    kill -"$signal" "$first"
    end_of "$first"
    passed=$signal
    if [ "$signal" != KILL ]; then
        [ "$status" -eq $((128 + $(kill -l "$signal"))) ] ||
            fail "./run stopped by SIG$signal ended with status $status"
        grep -q '^end ' "$fake/builds" || fail "./run stopped by SIG$signal ended before its build"
    else
        passed=TERM
    fi
    end_of "$second"
    [ "$status" -eq 0 ] || fail "the run that waited ended with status $status"
    ! grep -q '^overlap' "$fake/builds" ||
        fail "the second build ran beside that of the run stopped by SIG$signal, which went on"
    sed 's/ [0-9]*$//' "$fake/builds" | grep -v '^session' | paste -sd ' ' |
        grep -qx "start stopping $passed end start end" ||
        fail "SIG$signal to ./run did not stop its build by SIG$passed, or the next began first"
    [ -s "$fake/left" ] ||
        fail "SIG$signal to ./run left its compiler's background job to the last resort, SIGKILL"
    left=$(running)
    [ -z "$left" ] ||
        fail "SIG$signal to ./run left running: $(ps -o pid=,args= -p "${left//$'\n'/,}")"
    [ -z "$(ls -A "$TMPDIR")" ] ||
        fail "SIG$signal to ./run left in the temporary folder: $(ls -A "$TMPDIR")"
done
echo "./run stopped while it builds, in every way, takes its build along; the next run goes on"

# Two runs wait for the first one's build, naming it once; once it has gone, the one that waits
# still names the one whose build took its turn.
touch "$fake/hold"
start_first
start second
second=$!
start third
third=$!
for run in second third; do
    await "${!run}" waits "$run" || fail "the $run run did not wait"
    names "$run" "$first" || fail "the $run run did not name the first as it waited"
done
kill -TERM "$first"
end_of "$first"
after() { names third "$second" || names second "$third"; }
await "$second" after || fail "the run still waiting did not name the one whose build took its turn"
rm "$fake/hold"
for run in second third; do
    end_of "${!run}"
    [ "$status" -eq 0 ] || fail "the $run run ended with status $status"
    [ "$(grep -c . "$work/err-$run")" -le 2 ] || fail "the $run run named a run more than once"
done
[ -z "$(running)" ] || fail "the runs left running: $(running | paste -sd ' ')"
echo "a waiting run names the run it waits for, and again whenever it changes"
