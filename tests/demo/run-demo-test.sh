#!/usr/bin/env bash
# demo/run-demo.sh with a command of its own starts the sandbox back end itself: the demo host
# gets the sandbox's API key, a merchant token, its address and CA file. The sandbox keeps its
# sales in sandbox/state.json of the build folder, so a sale charged in one run is voided by the
# refund of its id in the next.
#   tests/demo/run-demo-test.sh BIN_DIR
# BIN_DIR holds tarvello-demo and tarvello-sandbox. The runs use a build folder of their own
# (links to the programs), so they leave nothing in the real one.
set -euo pipefail
bin=$(cd "${1:?usage: run-demo-test.sh BIN_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
export QT_QPA_PLATFORM=offscreen
# A sanitizer report must not pass for the command's own end; leaks are the suite's business.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=99:detect_leaks=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=99:print_stacktrace=1"
unset TARVELLO_BASE_URL TARVELLO_CA_FILE

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The demo's stored settings go to a home of its own.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$work/build/bin"
ln -s "$bin/tarvello-demo" "$work/build/bin/tarvello-demo"
ln -s "$bin/tarvello-sandbox" "$work/build/bin/tarvello-sandbox"

fail() {
    echo "FAIL: $*" >&2
    echo "--- output" >&2
    cat "$work/out" >&2 || true
    echo "--- the demo's log (last lines)" >&2
    tail -n 30 "$work/err" >&2 || true
    exit 1
}

demo() { # demo ARGS...: one run of the script; its output in $work/out
    local status=0
    "$root/demo/run-demo.sh" "$work/build/bin" "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "$* ended with status $status"
}

demo charge 15 --pay cash
grep -q '^{"success": true, "result": {.*"operationId"' "$work/out" ||
    fail "no approved completion with its operation id"
id=$(sed -n 's/.*"operationId":"\{0,1\}\([0-9][0-9]*\).*/\1/p' "$work/out" | head -n 1)
[ -n "$id" ] || fail "no operation id in the charge's completion"
[ -s "$work/build/sandbox/state.json" ] || fail "the sandbox kept no state in the build folder"
demo refund "$id"
grep -q '^{"success": true' "$work/out" || fail "the refund of $id in a second run did not void it"
echo "run-demo.sh: charged $id against the sandbox it started, then voided it in a second run"
