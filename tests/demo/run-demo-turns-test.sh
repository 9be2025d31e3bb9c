#!/usr/bin/env bash
# demo/run-demo.sh's runs that take turns on the scripted run's pictures: one that waits names the
# run it waits for and what that run does, once, and again whenever another run takes its turn
# first. The host is a stand-in that ends once the test lets it.
#   tests/demo/run-demo-turns-test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
bin="$work/build/bin"
runs=()
cleanup() {
    local pid
    touch "$bin/release-all"
    for pid in "${runs[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$bin" "$HOME" "$TMPDIR"

fail() {
    echo "FAIL: $*" >&2
    for file in "$work"/err-*; do
        echo "--- $file" >&2
        cat "$file" >&2 || true
    done
    exit 1
}

# The host: --check-args answers the command and its arguments, one a line, leaving out the
# back end's address; a run says it has started and ends once release-PID (PID its run's) or
# release-all is there.
cat >"$bin/tarvello-demo" <<'HOST'
#!/usr/bin/env bash
here=$(dirname "$0")
if [ "$1" = --check-args ]; then
    shift
    while (($#)); do
        if [ "$1" = --base-url ]; then shift 2; else echo "$1"; shift; fi
    done
    exit 0
fi
touch "$here/started-$PPID"
until [ -e "$here/release-$PPID" ] || [ -e "$here/release-all" ]; do sleep 0.1; done
HOST
chmod +x "$bin/tarvello-demo"

# Waits until CONDITION holds, for at most SECONDS (a limit that only tells a wait from one for
# what never comes).
#   await SECONDS CONDITION...
await() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        ! "$@" || return 0
        sleep 0.1
    done
    "$@"
}
# Starts a sale that writes its pictures in the scripted run's app-sale, on a back end of its own.
sale() {
    "$root/demo/run-demo.sh" "$bin" --base-url https://127.0.0.1:9 app sale "$1" --pay cash \
        </dev/null >"$work/out-$1" 2>"$work/err-$1" &
    runs+=("$!")
}
# The line of a run waiting for run PID.
waits_for() {
    echo "# waiting for the run of process $1, which writes pictures in $work/build/screenshots/demo/app-sale"
}
says() { grep -qxF "$2" "$work/err-$1"; } # says RUN LINE

sale 1
first=$!
await 300 test -e "$bin/started-$first" || fail "the first sale's host never started"
sale 2
second=$!
sale 3
third=$!
for run in 2 3; do
    await 300 says "$run" "$(waits_for "$first")" || fail "sale $run did not wait naming the first"
done
touch "$bin/release-$first"
wait "$first" || fail "the first sale failed"
# One of the two takes its turn; the other names it at one of its next looks at the turn.
started() { [ -e "$bin/started-$second" ] || [ -e "$bin/started-$third" ]; }
await 300 started || fail "neither waiting sale took its turn"
after() { says 3 "$(waits_for "$second")" || says 2 "$(waits_for "$third")"; }
await 300 after || fail "the sale still waiting did not name the one that took its turn"
touch "$bin/release-all"
for run in 2 3; do
    pid=${runs[run - 1]}
    wait "$pid" || fail "sale $run failed"
    [ "$(grep -c '^# waiting' "$work/err-$run")" -le 2 ] || fail "sale $run named a run twice"
done
runs=()
echo "run-demo.sh: a waiting run names the run it waits for, and again whenever it changes"
