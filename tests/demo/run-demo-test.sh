#!/usr/bin/env bash
# demo/run-demo.sh with a command of its own starts the sandbox back end itself: the demo host
# gets the sandbox's API key, a merchant token, its address and CA file, and charges; the sandbox
# is asked to keep its state in sandbox/state.json of the build folder.
#   tests/demo/run-demo-test.sh BIN_DIR
# BIN_DIR holds tarvello-demo and tarvello-sandbox. The run uses a build folder of its own (links
# to the programs), so it leaves nothing in the real one. The sandbox's keeping of its state is
# the sandbox's own business: here the state file is noted and left out.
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
cat >"$work/build/bin/tarvello-sandbox" <<EOF
#!/usr/bin/env bash
# Notes its arguments, then serves as the real sandbox without the state file.
printf '%s\n' "\$@" >"$work/sandbox-arguments"
args=()
while ((\$#)); do
    if [ "\$1" = --state ]; then
        shift 2
        continue
    fi
    args+=("\$1")
    shift
done
exec "$bin/tarvello-sandbox" "\${args[@]}"
EOF
chmod +x "$work/build/bin/tarvello-sandbox"

fail() {
    echo "FAIL: $*" >&2
    echo "--- output" >&2
    cat "$work/out" >&2 || true
    echo "--- the demo's log (last lines)" >&2
    tail -n 30 "$work/err" >&2 || true
    exit 1
}

status=0
"$root/demo/run-demo.sh" "$work/build/bin" charge 15 --pay cash >"$work/out" 2>"$work/err" ||
    status=$?
[ "$status" -eq 0 ] || fail "charge 15 --pay cash ended with status $status"
grep -q '^{"success": true, "result": {.*"operationId"' "$work/out" ||
    fail "no approved completion with its operation id"
[ -s "$work/sandbox-arguments" ] || fail "the sandbox was not started"
if ! grep -qx -- --state "$work/sandbox-arguments" ||
    ! grep -qxF -- "$work/build/sandbox/state.json" "$work/sandbox-arguments"; then
    fail "the sandbox was not given the build folder's state file: $(tr '\n' ' ' <"$work/sandbox-arguments")"
fi
echo "run-demo.sh charge 15 --pay cash: approved against the sandbox it started"
