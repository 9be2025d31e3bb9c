#!/usr/bin/env bash
# Runs the demo host from a build folder (./run demo passes the folder of the built programs)
# against the sandbox back end, which it starts on loopback with the demo's fixture and stops at
# the end. The sandbox keeps its sales, refunds and batches in sandbox/state.json of the build
# folder from one run to the next.
#   run-demo.sh BIN_DIR            the host's operations one after another, one JSON line per
#                                  completion, on the fixture's sales (a state of its own, which
#                                  goes with it); the receipt PDF and the logs go to demo/ of the
#                                  build folder
#   run-demo.sh BIN_DIR ARGS...    tarvello-demo ARGS..., given the sandbox's API key, a token that
#                                  can encrypt card fields, its address and CA file, unless ARGS
#                                  name their own (--api-key, --token, --ca-file, --log). With
#                                  --base-url (or TARVELLO_BASE_URL) the host goes there and no
#                                  sandbox starts; the key and token still default to the sandbox's.
#                                  The SDK's log goes to demo/command.log of the build folder
#                                  (an app walk's to demo/app.log).
# A stop (SIGTERM, SIGINT, SIGHUP) stops the programs it started and waits for them; its
# temporary folder goes at every exit. The programs it starts stop on SIGINT as on SIGTERM,
# though a script's background job starts with SIGINT ignored. Runs that start the sandbox on one
# build folder's state take turns: a run waits for the one before it, and says so.
set -euo pipefail
bin=$1; shift
demo="$bin/tarvello-demo"
key=sbx_live_4f1c9a7e2d
# Card data is encrypted with the session token: card operations use a session that can.
card_token=tok_aurora_ana_card_reader_session

# Whether the demo's arguments set the option (--name VALUE or --name=VALUE) before any "--".
#   given --name ARGS...
given() {
    local option=$1 a
    shift
    for a in "$@"; do
        [ "$a" = -- ] && return 1
        if [ "$a" = "$option" ] || [[ "$a" == "$option="* ]]; then
            return 0
        fi
    done
    return 1
}

defaults=()
if (($#)); then
    given --api-key "$@" || defaults+=(--api-key "$key")
    # The merchant application logs in on its own screens.
    [ "$1" = app ] || given --token "$@" || defaults+=(--token "$card_token")
    # The SDK's log goes to the build folder, which the demo names at the end: the terminal keeps
    # the results, the demo's own messages and the warnings. A walk keeps its own log (below).
    if [ "$1" != app ] && ! given --log "$@"; then
        mkdir -p "$bin/../demo"
        defaults+=(--log "$(cd "$bin/.." && pwd)/demo/command.log")
    fi
    if given --base-url "$@" || [ -n "${TARVELLO_BASE_URL:-}" ]; then
        exec env --default-signal=INT "$demo" "${defaults[@]}" "$@"
    fi
fi

sandbox_pid=""
demo_pid=""
work=""
# The programs still running are stopped and waited for, the host first.
cleanup() {
    local pid
    trap '' TERM INT HUP # a stop meanwhile cuts no cleanup short
    for pid in $demo_pid $sandbox_pid; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ -z "$work" ] || rm -rf "$work"
}
trap cleanup EXIT
for signal in TERM INT HUP; do
    trap "exit $((128 + $(kill -l $signal)))" $signal
done
work=$(mktemp -d)

# Runs the demo host in the background and waits for it, so a stop's trap runs at once.
#   host ARGS...
host() {
    env --default-signal=INT "$demo" "$@" 9>&- &
    demo_pid=$!
    local status=0
    wait "$demo_pid" || status=$?
    demo_pid=""
    return "$status"
}

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$bin/.." && pwd)
state="$build/sandbox/state.json"
mkdir -p "$(dirname "$state")"
# What a run leaves to look at afterwards: the logs and the receipt PDF.
out="$build/demo"
mkdir -p "$out"
# One run at a time serves from the state, so no sale is lost and no id is given twice: a run
# started meanwhile waits here. The lock goes with this script, however it ends (its programs
# get none of it); the sandbox holds the state file's own lock while it serves.
lock="$build/sandbox/run.lock"
exec 9>>"$lock"
if ! flock -n 9; then
    echo "# waiting for the run of process $(cat "$lock"), which serves from $state" >&2
    until flock -w 1 9; do :; done
fi
echo $$ >"$lock"
# The scripted run plays the same each time: its sandbox starts from the fixture's sales and keeps
# what it does to itself, so the sales of the other runs stay as they are and no id is given twice.
kept=(--state "$state")
(($#)) || kept=()
env --default-signal=INT "$bin/tarvello-sandbox" --cert-dir "$work/certs" \
    --fixture "$here/sandbox-fixture.json" "${kept[@]}" >"$work/sandbox.json" \
    2>"$out/sandbox.log" 9>&- &
sandbox_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/sandbox.json" ] && break
    kill -0 "$sandbox_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/sandbox.json" ]; then
    echo "the sandbox back end did not start:" >&2
    cat "$out/sandbox.log" >&2
    exit 1
fi
read -r base_url ca_file < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["baseUrl"], d["caFile"])' "$work/sandbox.json")

if (($#)); then
    defaults+=(--base-url "$base_url")
    given --ca-file "$@" || defaults+=(--ca-file "$ca_file")
    status=0
    if [ "$1" = app ]; then
        shift
        shots=app
        for a in "$@"; do [ "$a" = --pad ] && shots=app-pad; done
        # A sale's walk keeps its pictures apart: app-sale, app-cart.
        case "${1:-}" in sale | cart) shots=app-$1 ;; esac
        shots="$build/screenshots/demo/$shots"
        rm -rf "$shots" # no pictures left from an earlier walk
        host "${defaults[@]}" --screenshots "$shots" app "$@" 2>"$out/app.log" || status=$?
        # A command line the demo refuses (status 2): its message is all the log holds.
        [ "$status" -ne 2 ] || cat "$out/app.log" >&2
        echo "# the walk's log: $out/app.log" >&2
    else
        host "${defaults[@]}" "$@" || status=$?
    fi
    exit $status
fi

echo "# sandbox back end at $base_url"
log="$out/demo.log"
rm -f "$log" "$out/receipt.pdf"
token=tok_aurora_ana_valid
run() {
    echo "# $*"
    host --api-key "$key" --token "$token" --base-url "$base_url" --ca-file "$ca_file" "$@" \
        2>>"$log" || true
}
run charge 0
shots="$build/screenshots/demo"
# Each scenario's folder holds this run's pictures only (the app walks keep theirs).
[ -d "$shots" ] && find "$shots" -mindepth 1 -maxdepth 1 ! -name 'app*' -exec rm -rf {} +
run charge 12.50 --pay cash --screenshots "$shots/cash"
run --token "$card_token" --reader simulated --card chip-pin charge 30 --pay card --institution "Banco Sur" --plan 3 --screenshots "$shots/card"
run --token "$card_token" --reader simulated --card swipe charge 45 --pay card --institution "Visa Crédito" --screenshots "$shots/swipe"
# Above the signature limit (250.00) the cardholder signs on the pad; the second charge goes on
# to the receipt form, where the merchant types the buyer's address.
run --token "$card_token" --reader simulated --card chip-signature charge 300 --pay card --institution "Banco Sur" --plan 3 --screenshots "$shots/card-signed"
run --token "$card_token" --reader simulated --card chip-pin charge 120 --pay card --institution "Banco Sur" --plan 3 --receipt comprador@correo.com --screenshots "$shots/card-receipt"
grep '^sandbox record:' "$out/sandbox.log" | sed 's/^/# /' || echo "# the sandbox recorded no signature or receipt"
run --token "$card_token" --reader simulated --card chip-pin refund 5003 --amount 400 --screenshots "$shots/refund"
run --token "$card_token" --reader simulated --card chip-pin refund 5001 --screenshots "$shots/void"
run --token "$card_token" --reader simulated --card swipe refund 5004 --screenshots "$shots/void-swipe"
run charge 25.50 --bins 123456,12345
run charge 25.50 --currency 032
run batches
run agreements
run payment-info 5001
run payment-info --reference ORDER-5002
run payment-info 4040
run send-receipt 5001 buyer@example.com
run receipt-pdf 5001 "$out/receipt.pdf"
run refund 5002
run refund 5002
run close-all-batches
run --reader simulated reader
run settings --screenshots "$shots/settings"
run bank-link 2850590940090418135201 --screenshots "$shots/bank-link"
run --token "$card_token" --reader simulated --card chip-pin reader-sale 25.50
run shop --screenshots "$shots/shop"
run shop --from-sale-button --wallet --screenshots "$shots/shop-wallet"
# The merchant application itself: a merchant logs in and sells on its screens. A 300.00 card
# sale (above the signature limit) signed on the pad, its receipt sent to a typed address; then a
# cart of two catalog products and a typed-in line, edited in the cart and paid cash.
run_app() {
    echo "# app $*"
    host --api-key "$key" --base-url "$base_url" --ca-file "$ca_file" app "$@" 2>>"$log" || true
}
rm -rf "$shots/app-sale" "$shots/app-cart"
records=$(wc -l <"$out/sandbox.log")
run_app sale 300 --pay card --card chip-signature --receipt comprador@correo.com --screenshots "$shots/app-sale"
tail -n +$((records + 1)) "$out/sandbox.log" | grep '^sandbox record:' | sed 's/^/# /' ||
    echo "# the sandbox recorded no signature or receipt of the application's sale"
run_app cart --screenshots "$shots/app-cart"
run logout
echo "# the SDK's own log (redacted) of these runs: $log ($(wc -l <"$log") lines)"
echo "# the sandbox's log: $out/sandbox.log"
