#!/usr/bin/env bash
# demo/run-demo.sh with a command of its own starts the sandbox back end itself: the demo host
# gets the sandbox's API key, a merchant token, its address and CA file. The sandbox keeps its
# sales in sandbox/state.json of the build folder, so a sale charged in one run is voided by the
# refund of its id in the next.
#   tests/demo/run-demo-test.sh BIN_DIR
# BIN_DIR holds tarvello-demo and tarvello-sandbox. The runs use a build folder of their own, so
# they leave nothing in the real one.
set -euo pipefail
. "$(dirname "$0")/demo-workspace.sh" "$@"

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

stuck() { # stuck ARGS...: a run its autopilot ends, with status 1 and one JSON line that says so
    local status=0
    "$root/demo/run-demo.sh" "$work/build/bin" "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "$* ended with status $status, not 1"
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$* printed $(wc -l <"$work/out") lines, not one"
    grep -q '^{"success": false, "result": {.*"autopilot":' "$work/out" ||
        fail "$* did not end with the autopilot's result"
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

# Amounts the screens do not take as asked are not confirmed. The refund-amount screen refuses the
# digit that passes what remains of the fixture's 5003 (1000.00): nothing is refunded.
stuck --reader simulated --card chip-pin refund 5003 --amount 1200
grep -qF '"autopilot":"the refund amount shows \"-$ 120.00\", not the 1,200.00 asked: 1,200.00 is above the $ 1,000.00 that remains' "$work/out" ||
    fail "the refund above what remains does not name the amounts"
python3 -c 'import json, sys; sys.exit(any(r["saleId"] == 5003 for r in json.load(open(sys.argv[1]))["refunds"]))' \
    "$work/build/sandbox/state.json" || fail "5003 was refunded"
# The sale keypad takes nine digits: no sale of the amount it shows instead.
stuck app sale 12345678.90 --pay cash
grep -qF '"autopilot":"the keypad shows \"$ 1,234,567.89\", not the 12,345,678.90 asked' "$work/out" ||
    fail "the keypad's amount is not named"
grep -qF '"saleSent":false' "$work/out" || fail "a sale was sent for the keypad's amount"
echo "run-demo.sh: a refund above what remains and a sale beyond the keypad end unconfirmed, one line each"

# A card institution the payment-method list has no row for: the run ends there, naming the
# institution asked for and the rows there are.
stuck --reader simulated --card chip-pin charge 30 --pay card --institution "Banco Norte"
grep -qF '"autopilot":"no row \"Banco Norte\" on the payment-method list; its rows: \"Efectivo\", \"Link de pago\", \"Banco Sur\", \"Visa Crédito\", \"Tarjeta Norte\", \"Débito Maestro\""' "$work/out" ||
    fail "the institution without a row is not named with the rows there are"
echo "run-demo.sh: an institution without a row ends the run, naming it and the rows"

# The simulated reader reads only the card presented: a card refund without --card ends at the
# card wait, as a charge does, and voids nothing.
stuck --reader simulated refund 5001
grep -qF '"autopilot":"the reader waits for a card and none was given (--card PROFILE)"' "$work/out" ||
    fail "the refund without --card does not say that no card was given"
python3 -c 'import json, sys; sys.exit(not any(s["id"] == 5001 and s["status"] == "approved" for s in json.load(open(sys.argv[1]))["sales"]))' \
    "$work/build/sandbox/state.json" || fail "5001 was voided"
echo "run-demo.sh: a card refund on the simulated reader without --card ends at the card wait"
