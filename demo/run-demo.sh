#!/usr/bin/env bash
# Runs the demo host from a build folder (./run demo passes the folder of the built programs)
# against the sandbox back end, which it starts on loopback with the demo's fixture and stops at
# the end. The sandbox keeps its sales, refunds and batches in sandbox/state.json of the build
# folder from one run to the next.
#   run-demo.sh BIN_DIR            the host's operations one after another, one JSON line per
#                                  completion, on the fixture's sales (a state of its own, which
#                                  goes with it); the receipt PDF and the logs (demo.log,
#                                  sandbox.log) go to demo/ of the build folder. The refusals it
#                                  asks for on purpose are checked and said to be expected; any
#                                  other failure ends the run with status 1, naming the step, and
#                                  a back end gone, or no longer answering in time, ends it at
#                                  once, saying so.
#   run-demo.sh BIN_DIR ARGS...    tarvello-demo ARGS..., given the sandbox's API key, a token that
#                                  can encrypt card fields, its address, CA file and state file,
#                                  unless ARGS name their own (--api-key, --token, --ca-file,
#                                  --back-end-state, --log). With --base-url (or
#                                  TARVELLO_BASE_URL) the host goes there and no sandbox starts;
#                                  the key and token still default to the sandbox's.
#                                  The SDK's log goes to demo/command.log of the build folder (an
#                                  app walk's to demo/app.log), the sandbox's to
#                                  demo/command-sandbox.log, or command-2.log, ... while another
#                                  run has that one, waiting or not: a run takes its logs as it
#                                  starts, so none takes the logs of a run it waits for.
#                                  tarvello-demo's own check of ARGS comes first: --help and a
#                                  mistake are answered at once, touching no log, taking no turn
#                                  and starting no sandbox.
# A stop (SIGTERM, SIGINT, SIGHUP) is passed on to the programs it started, which it waits for:
# the host names the signal the person sent (Ctrl+C: signal 2), whichever of the run's and the
# terminal's reaches it first. The programs it starts stop on SIGINT as on SIGTERM, though a
# script's background job starts with SIGINT ignored, and stop as on SIGTERM when this script is
# gone, even killed; it keeps no file of its own. A host killed outright (SIGKILL, a crash)
# leaves its temporary folder, with the merchant's session: the script removes it and names the
# operation the back end held when the host died: registered, or pending while its card's
# completion was not confirmed.
# Runs wait only for what they share, and say which run they wait for and what it does, again
# whenever another takes its turn first: runs that start the sandbox on one build folder's state
# take turns on it; scripted runs take turns on their logs and pictures, and so do the runs that
# write pictures in one of the scripted run's folders, wherever their command stands among the
# options.
set -euo pipefail
# The logs, the receipt and the pictures keep people's data: they are the user's alone.
umask 077
bin=$1; shift
demo="$bin/tarvello-demo"
# The demo's refusals name its --help as the person typed the command: ./run sets it, and run
# by hand this script names itself.
export TARVELLO_DEMO_CALLED_AS="${TARVELLO_DEMO_CALLED_AS:-$0 $bin}"
key=sbx_live_4f1c9a7e2d
# Card data is encrypted with the session token: card operations use a session that can.
card_token=tok_aurora_ana_card_reader_session

# The demo program checks ARGS itself, starting nothing: --help prints the usage (status 0), a
# mistake is said with the line that points at --help (status 2), and a line it runs comes back
# as its command and the command's arguments, one a line, so the command is found wherever it
# stands among the options.
words=()
if (($#)); then
    status=0
    said=$("$demo" --check-args "$@") || status=$?
    ((status == 0)) || exit "$status"
    if [[ $said == "usage: "* ]]; then
        printf '%s\n' "$said"
        exit 0
    fi
    [ -z "$said" ] || mapfile -t words <<<"$said"
fi
command=${words[0]:-}

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$bin/.." && pwd)
# What a run leaves to look at afterwards: the logs and the receipt PDF; and the pictures.
out="$build/demo"
shots="$build/screenshots/demo"
mkdir -p "$out" "$build/sandbox"

# Whether the demo's arguments set the option (--name VALUE or --name=VALUE); "--" takes the one
# value after it as it is.
#   given --name ARGS...
given() {
    local option=$1
    shift
    while (($#)); do
        if [ "$1" = -- ]; then
            shift
        elif [ "$1" = "$option" ] || [[ $1 == "$option="* ]]; then
            return 0
        fi
        shift || return 1
    done
    return 1
}

# Waits for the lock of FILE, saying which run holds it and what that run does (the holder
# writes both in FILE), and again whenever another run takes its turn first, and keeps it on a
# descriptor of its own until this script and its programs are gone (a sandbox still stopping
# after its run was killed holds the state's turn until it has let go of the state). WHAT is what
# this run does while it holds it.
#   take_turn FILE WHAT
take_turn() {
    local file=$1 what=$2 fd pid doing said=""
    exec {fd}>>"$file"
    while ! flock -n "$fd"; do
        # Its line once it is whole: the holder writes it as it takes the turn.
        if read -r pid doing <"$file" && [ -n "$doing" ] && [ "$pid $doing" != "$said" ]; then
            echo "# waiting for the run of process $pid, which $doing" >&2
            said="$pid $doing"
        fi
        ! flock -w 1 "$fd" || break
    done
    echo "$$ $what" >"$file"
}

# A log of this run's own in $out: NAME.log, or NAME-2.log, ... while another run has that one.
# Its path goes to $claimed; the run keeps it (as take_turn does) until it is gone, and the next
# run that finds it free empties it. A run takes its logs before it waits for anything, so the
# run it waits for keeps its own.
#   claim NAME
claimed=""
claim() {
    local name=$1 n=1 fd
    while :; do
        claimed="$out/$name.log"
        ((n == 1)) || claimed="$out/$name-$n.log"
        exec {fd}>>"$claimed"
        flock -n "$fd" && break
        exec {fd}>&-
        n=$((n + 1))
    done
    : >"$claimed"
    chmod 600 "$claimed"
}

# The folder of the scripted run's that this run writes pictures to, in $pictures (none: empty):
# that of `app sale`, `app cart`, and settings, bank-link or shop without --screenshots.
#   shared_pictures ARGS...
pictures=""
shared_pictures() {
    case "$command" in
    app)
        case "${words[1]:-}" in sale | cart) pictures="$shots/app-${words[1]}" ;; esac
        ;;
    settings | bank-link | shop)
        given --screenshots "$@" || pictures="$shots/$command"
        ;;
    esac
}
# The turn of the runs that write the scripted run's logs or pictures.
#   scripted_turn WHAT
scripted_turn() {
    take_turn "$out/run.lock" "$1"
}

sandbox_pid=""
sandbox_out=""
demo_pid=""
# A host that ended: killed outright (SIGKILL, as by the out-of-memory killer; a crash), it leaves
# its folder, named after it, with the stores of its walks and the merchant's session in them. The
# folder goes, and the operation the back end held when the host died, which the host noted there
# as a host stopped by a signal names it ("after the back end registered the sale with operationId
# N", "while the back end holds the sale with operationId N pending: ..."), is named.
#   host_ended PID STATUS
host_ended() {
    local folder held
    for folder in "${TMPDIR:-/tmp}/tarvello-demo-$1-"??????; do
        [ -d "$folder" ] || continue
        held=$(cat "$folder/held-operation" 2>/dev/null || true)
        if [ -n "$held" ] && (($2 > 128)); then
            echo "# the demo host ended by signal $(($2 - 128)) ($(kill -l "$2")) $held" >&2
        fi
        rm -rf -- "$folder"
    done
}
# The signal that stopped the run (TERM, INT or HUP); empty while none has.
stopped_by=""
# The programs still running are stopped and waited for, the host first (also one whose id was
# not kept yet: a stop as it starts). A program gets the signal that stopped the run (SIGTERM when
# the run ends otherwise); one not started yet, still the background job that starts it (which
# ignores SIGINT) or setpriv or env, gets SIGTERM, which stops it at every step.
cleanup() {
    local pid status signal program
    trap '' TERM INT HUP # a stop meanwhile cuts no cleanup short
    for pid in $demo_pid $(jobs -p) $sandbox_pid; do
        signal=TERM
        program=/proc/$pid/exe
        if [ "$program" -ef "$demo" ] || [ "$program" -ef "$bin/tarvello-sandbox" ]; then
            signal=${stopped_by:-TERM}
        fi
        kill -"$signal" "$pid" 2>/dev/null || true
        status=0
        wait "$pid" 2>/dev/null || status=$?
        [ "$pid" = "$sandbox_pid" ] || host_ended "$pid" "$status"
    done
    # A sandbox killed outright (SIGKILL) leaves its folder, with its CA and key, named after it.
    [ -z "$sandbox_pid" ] || rm -rf -- "${TMPDIR:-/tmp}/tarvello-sandbox-$sandbox_pid-"??????
}
trap cleanup EXIT
for signal in TERM INT HUP; do
    trap "stopped_by=$signal; exit $((128 + $(kill -l $signal)))" $signal
done

# Runs the demo host in the background and waits for it, so a stop's trap runs at once. The host
# stops as on SIGTERM when this script is gone; one killed outright leaves nothing (host_ended).
# The sandbox's line is none of its business.
#   host ARGS...
host() {
    (
        [ -z "$sandbox_out" ] || exec {sandbox_out}<&-
        exec setpriv --pdeathsig TERM env --default-signal=INT "$demo" "$@"
    ) &
    demo_pid=$!
    local status=0
    wait "$demo_pid" || status=$?
    host_ended "$demo_pid" "$status"
    demo_pid=""
    return "$status"
}

defaults=()
if (($#)); then
    given --api-key "$@" || defaults+=(--api-key "$key")
    # The merchant application logs in on its own screens.
    [ "$command" = app ] || given --token "$@" || defaults+=(--token "$card_token")
    remote=""
    if given --base-url "$@" || [ -n "${TARVELLO_BASE_URL:-}" ]; then
        remote=yes
    fi
    # The SDK's log goes to the build folder, which the demo names at the end: the terminal keeps
    # the results, the demo's own messages and the warnings. A walk keeps its own log, as the
    # sandbox does.
    if ! given --log "$@"; then
        if [ "$command" = app ]; then claim app; else claim command; fi
        defaults+=(--log "$claimed")
    fi
    if [ -z "$remote" ]; then
        claim command-sandbox
        sandbox_log=$claimed
    fi
    shared_pictures "$@"
    [ -z "$pictures" ] || scripted_turn "writes pictures in $pictures"
    if [ -n "$remote" ]; then
        # This run's log and turn are held until the host ends.
        status=0
        host "${defaults[@]}" "$@" || status=$?
        exit "$status"
    fi
fi

state="$build/sandbox/state.json"
kept=()
if (($#)); then
    # One run at a time serves from the state, so no sale is lost and no id is given twice: a
    # run started meanwhile waits here. The scripted run keeps its sales to itself.
    take_turn "$build/sandbox/run.lock" "serves from $state"
    kept=(--state "$state")
    # The host names its operations at its end as the sandbox's records hold them.
    given --back-end-state "$@" || defaults+=(--back-end-state "$state")
else
    scripted_turn "writes the scripted run's logs in $out and pictures in $shots"
    sandbox_log="$out/sandbox.log"
    : >"$sandbox_log"
    chmod 600 "$sandbox_log"
fi
# The sandbox's line (its address and CA file) comes through a pipe: no file to leave behind.
exec {sandbox_out}< <(exec env --default-signal=INT "$bin/tarvello-sandbox" --parent-pid $$ \
    --fixture "$here/sandbox-fixture.json" "${kept[@]}" 2>"$sandbox_log")
sandbox_pid=$!
line=""
read -r -t 60 line <&"$sandbox_out" || true
if ! [[ $line =~ \"baseUrl\":\"([^\"]*)\".*\"caFile\":\"([^\"]*)\" ]]; then
    echo "the sandbox back end did not start:" >&2
    cat "$sandbox_log" >&2
    exit 1
fi
base_url=${BASH_REMATCH[1]}
ca_file=${BASH_REMATCH[2]}

if (($#)); then
    defaults+=(--base-url "$base_url")
    given --ca-file "$@" || defaults+=(--ca-file "$ca_file")
    status=0
    if [ "$command" = app ]; then
        walk=app
        ! given --pad "$@" || walk=app-pad
        # A sale's walk keeps its pictures apart: app-sale, app-cart.
        case "${words[1]:-}" in sale | cart) walk=app-${words[1]} ;; esac
        walk="$shots/$walk"
        rm -rf "$walk" # no pictures left from an earlier walk
        host "${defaults[@]}" --screenshots "$walk" "$@" || status=$?
    else
        host "${defaults[@]}" "$@" || status=$?
    fi
    echo "# the sandbox's log: $sandbox_log" >&2
    exit $status
fi

echo "# sandbox back end at $base_url"
log="$out/demo.log"
rm -f "$log" "$out/receipt.pdf"
: >"$log"
chmod 600 "$log"
# Each step's output: a file gone from the folder as soon as it is made (one an earlier run left
# goes first), written and read again through this script's descriptor of it, so nothing of it
# stays once the run has gone, however it ends.
rm -f "$out/step.json"
exec {step}<>"$out/step.json"
rm -f "$out/step.json"
step_out="/proc/$$/fd/$step"
token=tok_aurora_ana_valid
failed=()

# The end of a step: a back end gone ends the run at once, saying so, and so does one that no
# longer answers in time (the sandbox answers at once: every later step would wait as long); a
# step that did not end as it should is named, and counted.
#   ended STATUS LOG_LINES_BEFORE NAME [CODE DESCRIPTION]
ended() {
    local status=$1 before=$2 name=$3 unreached
    unreached=$(tail -n +$((before + 1)) "$log" |
        grep -m 1 -E '^(could not reach the back end|the back end (at [^ ]+ )?did not answer in time$)' ||
        true)
    if [[ $unreached == *"did not answer in time" ]]; then
        echo "# the back end stopped answering ($unreached): the run stops at \"$name\"" >&2
        exit 1
    fi
    if [ -n "$unreached" ] || ! kill -0 "$sandbox_pid" 2>/dev/null; then
        echo "# the back end has gone (${unreached:-the sandbox ended}):" \
            "the run stops at \"$name\"" >&2
        exit 1
    fi
    if (($# == 3)); then
        [ "$status" -ne 0 ] || return 0
        echo "# failed: $name (status $status)" >&2
    elif [ "$status" -ne 0 ] &&
        grep -qF "\"error\":{\"code\":$4,\"description\":\"$5\"" "$step_out"; then
        echo "# refused as expected: $4 \"$5\""
        return 0
    else
        echo "# failed: $name (status $status), not refused with $4 \"$5\"" >&2
    fi
    failed+=("$name")
}
# A step of the host: it must succeed, or, given `refused CODE DESCRIPTION`, end with that
# error, which it says is expected.
#   run [refused CODE DESCRIPTION] ARGS...
run() {
    local expected=() status=0 before
    if [ "$1" = refused ]; then
        expected=("$2" "$3")
        shift 3
    fi
    echo "# $*"
    before=$(wc -l <"$log")
    host --api-key "$key" --token "$token" --base-url "$base_url" --ca-file "$ca_file" "$@" \
        >"$step_out" 2>>"$log" || status=$?
    cat "$step_out"
    ended "$status" "$before" "$*" "${expected[@]}"
}
# The sandbox's records (signature, receipt e-mail) since its log's line FROM, shown; none counts
# as a failure of the step named.
#   records FROM NAME
records() {
    if ! tail -n +$(($1 + 1)) "$sandbox_log" | grep '^sandbox record:' | sed 's/^/# /'; then
        echo "# failed: the sandbox recorded no signature or receipt of $2" >&2
        failed+=("the records of $2")
    fi
}

run refused 1100 "Invalid amount" charge 0
# Each scenario's folder holds this run's pictures only (the app walks keep theirs).
[ -d "$shots" ] && find "$shots" -mindepth 1 -maxdepth 1 ! -name 'app*' -exec rm -rf {} +
run charge 12.50 --pay cash --screenshots "$shots/cash"
run --token "$card_token" --reader simulated --card chip-pin charge 30 --pay card --institution "Banco Sur" --plan 3 --screenshots "$shots/card"
run --token "$card_token" --reader simulated --card swipe charge 45 --pay card --institution "Visa Crédito" --screenshots "$shots/swipe"
# Above the signature limit (250.00) the cardholder signs on the pad; the second charge goes on
# to the receipt form, where the merchant types the buyer's address.
run --token "$card_token" --reader simulated --card chip-signature charge 300 --pay card --institution "Banco Sur" --plan 3 --screenshots "$shots/card-signed"
run --token "$card_token" --reader simulated --card chip-pin charge 120 --pay card --institution "Banco Sur" --plan 3 --receipt comprador@correo.com --screenshots "$shots/card-receipt"
records 0 "the card charges"
run --token "$card_token" --reader simulated --card chip-pin refund 5003 --amount 400 --screenshots "$shots/refund"
run --token "$card_token" --reader simulated --card chip-pin refund 5001 --screenshots "$shots/void"
run --token "$card_token" --reader simulated --card swipe refund 5004 --screenshots "$shots/void-swipe"
run refused 1102 "Invalid bins" charge 25.50 --bins 123456,12345
run refused 1101 "Invalid currency code" charge 25.50 --currency 032
run batches
run agreements
run payment-info 5001
run payment-info --reference ORDER-5002
run refused 1202 "Invalid operation id" payment-info 4040
run send-receipt 5001 buyer@example.com
run receipt-pdf 5001 "$out/receipt.pdf"
run refund 5002
run refused 1203 "Transaction is already refunded" refund 5002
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
    local status=0 before
    echo "# app $*"
    before=$(wc -l <"$log")
    host --api-key "$key" --base-url "$base_url" --ca-file "$ca_file" app "$@" >"$step_out" \
        2>>"$log" || status=$?
    cat "$step_out"
    ended "$status" "$before" "app $*"
}
rm -rf "$shots/app-sale" "$shots/app-cart"
from=$(wc -l <"$sandbox_log")
run_app sale 300 --pay card --card chip-signature --receipt comprador@correo.com --screenshots "$shots/app-sale"
records "$from" "the application's sale"
run_app cart --screenshots "$shots/app-cart"
run logout
echo "# the SDK's own log (redacted) of these runs: $log ($(wc -l <"$log") lines)"
echo "# the sandbox's log: $sandbox_log"
if ((${#failed[@]})); then
    echo "# ${#failed[@]} step(s) failed:" >&2
    printf '#   %s\n' "${failed[@]}" >&2
    exit 1
fi
