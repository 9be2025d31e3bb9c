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

# What a log line on the terminal begins with or holds: the SDK's requests, Qt's notices.
flood='^tarvello\.api: \|^Content-Disposition: \|propagateSizeHints\|XDG_RUNTIME_DIR'

attempt() { # attempt ARGS...: one run of the script; its status in $status, its output in $work/out
    status=0
    # The limit only tells an end from a run that waits for what never comes, however busy the
    # machine.
    timeout -k 10 900 "$root/demo/run-demo.sh" "$work/build/bin" "$@" </dev/null >"$work/out" \
        2>"$work/err" || status=$?
    [ "$status" -ne 124 ] || fail "$* did not end by itself: it waits for what never comes"
    [ -z "$(running)" ] || fail "$* left programs running: $(running | tr '\n' ' ')"
    [ -z "$(leftovers)" ] || fail "$* left in the temporary folder: $(leftovers | tr '\n' ' ')"
    # The terminal gets the results, the demo's own messages and warnings; the SDK's log and Qt's
    # notices go to the log the run names.
    ! grep -q "$flood" "$work/err" || fail "$* flooded the terminal with the log"
}

demo() { # demo ARGS...: one run of the script that succeeds
    attempt "$@"
    [ "$status" -eq 0 ] || fail "$* ended with status $status"
}

stuck() { # stuck ARGS...: a run its autopilot ends, with status 1 and one JSON line that says so
    attempt "$@"
    [ "$status" -eq 1 ] || fail "$* ended with status $status, not 1"
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$* printed $(wc -l <"$work/out") lines, not one"
    grep -q '^{"success": false, "result": {.*"autopilot":' "$work/out" ||
        fail "$* did not end with the autopilot's result"
}

# The host, behind a stand-in that notes its command lines, is given the sandbox's state file,
# which it takes.
host="$work/build/bin/tarvello-demo"
mv "$host" "$host-real"
cat >"$host" <<HOST
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$work/host-lines"
exec "$host-real" "\$@"
HOST
chmod +x "$host"
demo charge 15 --pay cash
mv "$host-real" "$host"
grep -qF -- "--back-end-state $work/build/sandbox/state.json " "$work/host-lines" ||
    fail "the host was not given the sandbox's state file: $(cat "$work/host-lines")"
grep -q '^{"success": true, "result": {.*"operationId"' "$work/out" ||
    fail "no approved completion with its operation id"
log=$(sed -n 's/^# the log of this run: //p' "$work/err")
[ "$log" = "$work/build/demo/command.log" ] && grep -q '^tarvello\.api: Url ' "$log" ||
    fail "the run did not name its log in the build folder, with the SDK's lines: ${log:-none}"
for kept in "$log" "$work/build/demo/command-sandbox.log"; do
    [ "$(stat -c %a "$kept")" = 600 ] || fail "$kept is not its user's alone: $(stat -c %a "$kept")"
done
id=$(sed -n 's/.*"operationId":"\{0,1\}\([0-9][0-9]*\).*/\1/p' "$work/out" | head -n 1)
[ -n "$id" ] || fail "no operation id in the charge's completion"
[ -s "$work/build/sandbox/state.json" ] || fail "the sandbox kept no state in the build folder"
demo refund "$id"
grep -q '^{"success": true' "$work/out" || fail "the refund of $id in a second run did not void it"
echo "run-demo.sh: charged $id against the sandbox it started, then voided it in a second run"

# Two runs at once on one build folder's state take turns: the second waits for the first's
# sandbox, saying so, and each sale is kept under an id of its own. The second starts once the
# first has its turn (it writes itself into the lock file then), and the first keeps its turn
# until the second has said it waits: its host writes its log to a pipe, which opens only when
# the test reads it. However slowly the second starts, the first cannot end before it.
turn="$work/build/sandbox/run.lock"
: >"$turn"
held="$work/held.log"
mkfifo "$held"
pids=()
for amount in 16 17; do
    log=()
    if [ "$amount" = 16 ]; then
        log=(--log "$held")
    else
        for _ in $(seq 6000); do
            [ ! -s "$turn" ] || break
            sleep 0.05
        done
        [ -s "$turn" ] || fail "the first of the runs at once never took its turn"
    fi
    timeout -k 10 900 "$root/demo/run-demo.sh" "$work/build/bin" "${log[@]}" charge "$amount" \
        --pay cash </dev/null >"$work/out-$amount" 2>"$work/err-$amount" &
    pids+=($!)
done
for _ in $(seq 6000); do
    if grep -q '^# waiting' "$work/err-17" || ! kill -0 "${pids[1]}" 2>/dev/null; then
        break
    fi
    sleep 0.05
done
# Read and written here, the pipe opens for the host at once, and the log is read as it comes.
cat <>"$held" >/dev/null &
reader=$!
statuses=()
for pid in "${pids[@]}"; do
    status=0
    wait "$pid" || status=$?
    statuses+=("$status")
done
kill "$reader"
wait "$reader" 2>/dev/null || true
for status in "${statuses[@]}"; do
    [ "$status" -eq 0 ] || fail "a run beside another ended with status $status"
done
cat "$work/out-16" "$work/out-17" >"$work/out"
[ -z "$(running)" ] || fail "the runs at once left programs running: $(running | tr '\n' ' ')"
ids=$(sed -n 's/.*"operationId":"\{0,1\}\([0-9][0-9]*\).*/\1/p' "$work/out" | sort -u | wc -l)
[ "$ids" -eq 2 ] || fail "the runs at once gave $ids operation ids, not two"
python3 -c 'import json, sys; sys.exit({16, 17} - {s["amount"] for s in json.load(open(sys.argv[1]))["sales"]} != set())' \
    "$work/build/sandbox/state.json" || fail "a sale of the runs at once is not kept"
grep -q '^# waiting for the run of process [0-9]*, which serves from ' "$work/err-17" ||
    fail "the run that waited did not say so"
echo "run-demo.sh: two runs at once take turns, and keep both sales under ids of their own"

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
# A charge of more than two decimals, which the SDK rounds: the payment-method screen's total is
# not the amount asked, and nothing is charged.
stuck charge 12.345 --pay cash
grep -qF '"autopilot":"the payment-method screen shows \"$ 12.35\", not the 12.345 asked"' "$work/out" ||
    fail "the charge of more than two decimals does not name both amounts"
python3 -c 'import json, sys; sys.exit(any(s["amount"] == 12.35 for s in json.load(open(sys.argv[1]))["sales"]))' \
    "$work/build/sandbox/state.json" || fail "12.35 was charged"
echo "run-demo.sh: amounts the screens do not show as asked end unconfirmed, one line each"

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

# A card sale on the reader is in the merchant's currency (the fixture's merchant has 484 and
# 840), registered so.
demo --reader simulated --card chip-pin reader-sale 25.50
grep -q '^{"success": true, .*"currency":"484"' "$work/out" ||
    fail "the reader's sale is not in the merchant's currency"
id=$(sed -n 's/.*"operationId":"\([0-9]*\)".*/\1/p' "$work/out")
python3 -c 'import json, sys; sys.exit(not any(str(s["id"]) == sys.argv[2] and s["currencyCode"] == "484" for s in json.load(open(sys.argv[1]))["sales"]))' \
    "$work/build/sandbox/state.json" "$id" || fail "sale $id is not registered in 484"
echo "run-demo.sh: reader-sale charges in the merchant's currency"

# What a newcomer gets wrong, and what waits headless for a click that never comes: each ends at
# once with its status and says what to do. "charge -- -5" reaches the SDK, which refuses it. A
# part of a sale the SDK voids whole voids nothing. A back end that cannot be reached is named.
# The runs have no XDG_RUNTIME_DIR, as without a desktop session: Qt's runtime folder is the
# run's own, and goes with it.
#   STATUS|ARGS|WHAT IT SAYS (in its output or on stderr)
runtime=$XDG_RUNTIME_DIR
unset XDG_RUNTIME_DIR
while IFS='|' read -r expected args says; do
    eval "set -- $args"
    attempt "$@"
    [ "$status" -eq "$expected" ] || fail "$args ended with status $status, not $expected"
    grep -qF -- "$says" "$work/out" "$work/err" || fail "$args does not say: $says"
done <<'CASES'
1|charge 15|{"success": false, "result": {"autopilot":"the payment-method screen waits for a choice and none was given (--pay cash|card)"}}
1|refund 5001|{"success": false, "result": {"autopilot":"the card-reading screen waits for a card reader; only the simulated one reads cards here (--reader simulated --card PROFILE)"}}
1|charge -- -5|"error":{"code":1100,"description":"Invalid amount"
1|refund 5002 --amount 5|{"success": false, "result": {"refund":"operation 5002 is a cash sale, which can only be voided whole: leave out --amount"}}
1|--base-url https://127.0.0.1:9 charge 15 --pay cash|could not reach the back end at https://127.0.0.1:9: Connection refused
1|--reader simulated --card chip-signature reader-sale 300|"outcome":"signatureRequired"
CASES

# A host that cannot start (a platform Qt does not have) says why on the terminal, an app walk's
# as a charge's, and ends with status 1.
for args in "charge 15 --pay cash" "app sale 5 --pay cash"; do
    QT_QPA_PLATFORM=nosuchplatform attempt $args
    [ "$status" -eq 1 ] && grep -q '^tarvello-demo cannot start: ' "$work/err" ||
        fail "$args on a platform Qt does not have ended with status $status, not saying why"
done

# A mistake and --help are answered at once by the demo's own check: each ends with its status,
# touching no log, taking no turn and starting no sandbox, though another run holds the state's
# turn and the scripted run's. A mistake's last line points at --help as the command was typed.
#   STATUS|ARGS|WHAT IT SAYS (in its output or on stderr)
logs="$work/build/demo"
for name in command app command-sandbox; do
    echo "an earlier run's line" >"$logs/$name.log"
done
exec {state_turn}>>"$work/build/sandbox/run.lock" {scripted_turn}>>"$logs/run.lock"
flock -n "$state_turn" && flock -n "$scripted_turn" || fail "the turns are taken already"
kept() { ls -l --time-style=full-iso "$logs" "$work/build/sandbox"; }
before=$(kept)
pointer="Run $root/demo/run-demo.sh $work/build/bin --help for its commands."
while IFS='|' read -r expected args says; do
    eval "set -- $args"
    status=0
    "$root/demo/run-demo.sh" "$work/build/bin" "$@" </dev/null >"$work/out" 2>"$work/err" &
    run=$!
    for _ in $(seq 6000); do
        kill -0 "$run" 2>/dev/null && ! grep -q '^# waiting' "$work/err" || break
        sleep 0.1
    done
    if kill -0 "$run" 2>/dev/null; then
        kill -TERM "$run"
        wait "$run" || true
        fail "$args waited: $(head -n 1 "$work/err")"
    fi
    wait "$run" || status=$?
    [ "$status" -eq "$expected" ] || fail "$args ended with status $status, not $expected"
    grep -qF -- "$says" "$work/out" "$work/err" || fail "$args does not say: $says"
    if [ "$expected" -eq 2 ]; then
        [ "$(tail -n 1 "$work/err")" = "$pointer" ] || fail "$args does not end with: $pointer"
    fi
    [ -z "$(running)" ] || fail "$args started: $(running | tr '\n' ' ')"
    [ "$(kept)" = "$before" ] ||
        fail "$args touched a log or a turn: $(diff <(echo "$before") <(kept))"
done <<'CASES'
0|--help|usage: tarvello-demo
0|charge 15 --pay cash -h|--card PROFILE names a card of the simulated reader
2|--reader simulated|without a display the demo's window takes no clicks: give a command
2|chrage 15|unknown command: chrage
2|--reader simulatd batches|unknown reader: simulatd (the readers: bluetooth, simulated)
2|--api-key K app sale 5 --pya cash|Unknown option 'pya'.
2|--reader simulated --card chip-pni charge 30 --pay card|unknown card profile: chip-pni (the profiles: bad-swipe, card-removed,
2|charge 12,50 --pay cash|charge: not an amount: 12,50 (amounts take a point: 12.50)
2|charge -5|-5 is no option: a negative amount goes after -- (as in charge -- -5)
2|--reader simulated --card chip-pin refund 5003 --amount 12,50|refund: --amount is not a finite amount above zero: 12,50 (amounts take a point: 12.50)
2|app sale 45,50 --pay cash|app sale takes one AMOUNT above zero (amounts take a point: 45.50)
2|--reader simulated reader-sale 1,234.50|reader-sale takes one AMOUNT (amounts take a point: 1234.50)
2|--reader simulated --card chip-pin charge 30 --pay card --institution "Banco Sur" --plan x|--plan takes an installment count (1, 3, ...): x
CASES
exec {state_turn}>&- {scripted_turn}>&-
export XDG_RUNTIME_DIR=$runtime
python3 -c 'import json, sys; sys.exit(not any(s["id"] == 5002 and s["status"] == "approved" for s in json.load(open(sys.argv[1]))["sales"]))' \
    "$work/build/sandbox/state.json" || fail "a refund of part of 5002 voided it"
for word in demoo test; do
    status=0
    "$root/run" "$word" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] && grep -qxF "./run: unknown command: $word" "$work/err" ||
        fail "./run $word ended with status $status without naming the word"
done
# An option ./run tests does not know is refused before anything is built or run.
status=0
timeout 120 "$root/run" tests --sanitise >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -qxF "./run tests: unknown option: --sanitise" "$work/err" ||
    fail "./run tests --sanitise ended with status $status without naming the word"
echo "run-demo.sh: mistakes and headless waits end at once, saying what to do"

# ./run demo builds what the demo runs (not the test programs), ./run bench the benchmarks, and
# ./run tests everything: ./run in a folder of its own, with cmake and ctest that only say how
# they were called.
fake="$work/fake"
mkdir -p "$fake/demo" "$fake/build/bin" "$fake/path" "$fake/src"
cp "$root/run" "$fake/"
printf '#!/bin/sh\necho "$*" >>"%s/calls"\n' "$fake" >"$fake/path/cmake"
printf '#!/bin/sh\necho "install ok installed"\n' >"$fake/path/dpkg-query"
printf '#!/bin/sh\necho "run-demo.sh QT_QPA_PLATFORM=$QT_QPA_PLATFORM" >>"%s/calls"\n' "$fake" \
    >"$fake/demo/run-demo.sh"
for stub in path/ctest build/bin/tarvello-bench; do
    printf '#!/bin/sh\n' >"$fake/$stub"
done
chmod +x "$fake/path/"* "$fake/demo/run-demo.sh" "$fake/build/bin/tarvello-bench"
# The demo built, newer than everything it is built from.
cp "$work/build/bin/tarvello-demo" "$fake/build/bin/"
while IFS='|' read -r command targets; do
    : >"$fake/calls"
    PATH="$fake/path:$PATH" TARVELLO_JOBS=1 "$fake/run" $command >/dev/null 2>&1 ||
        fail "./run $command with a stub build failed"
    built=$(sed -n 's/^--build build --parallel 1 *//p' "$fake/calls")
    [ "$built" = "$targets" ] || fail "./run $command built '$built', not '$targets'"
done <<'BUILDS'
demo|--target tarvello-demo tarvello-sandbox TarvelloSDKResources
demo charge 15 --pay cash|--target tarvello-demo tarvello-sandbox TarvelloSDKResources
bench|--target tarvello-bench
tests|
BUILDS
echo "./run demo builds the demo's programs only, ./run tests everything"

# With the demo built and up to date, ./run demo answers --help and a mistake by the demo's own
# check before anything is configured or built, pointing at --help as the command was typed.
while IFS='|' read -r expected args says; do
    : >"$fake/calls"
    status=0
    (cd "$fake" && PATH="$fake/path:$PATH" ./run demo $args) >"$work/out" 2>"$work/err" ||
        status=$?
    [ "$status" -eq "$expected" ] ||
        fail "./run demo $args ended with status $status, not $expected"
    grep -qxF -- "$says" "$work/out" "$work/err" || fail "./run demo $args does not say: $says"
    [ ! -s "$fake/calls" ] || fail "./run demo $args ran: $(tr '\n' ' ' <"$fake/calls")"
done <<'ANSWERED'
0|--help|--card PROFILE names a card of the simulated reader:
2|chrage 15|Run ./run demo --help for its commands.
2|charge 12,50 --pay cash|Run ./run demo --help for its commands.
ANSWERED
# A demo older than its sources is built first: demo/run-demo.sh answers then.
demo_targets="tarvello-demo tarvello-sandbox TarvelloSDKResources"
touch -d "@$(($(date +%s) + 60))" "$fake/src/newer.cpp"
: >"$fake/calls"
(cd "$fake" && PATH="$fake/path:$PATH" TARVELLO_JOBS=1 ./run demo chrage 15) >/dev/null 2>&1 ||
    fail "./run demo chrage 15 with a demo older than its sources did not go on to build"
grep -qx -- "--build build --parallel 1 --target $demo_targets" "$fake/calls" ||
    fail "./run demo with a demo older than its sources did not build it"
rm "$fake/src/newer.cpp"
echo "./run demo answers --help and a mistake before the build when the demo is up to date"

# ./run demo runs headless without a display, on the platform the person set when there is one.
while IFS='|' read -r environment platform; do
    : >"$fake/calls"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $environment PATH="$fake/path:$PATH" \
        "$fake/run" demo charge 15 --pay cash >/dev/null 2>&1 ||
        fail "./run demo with '$environment' failed"
    grep -qx "run-demo.sh QT_QPA_PLATFORM=$platform" "$fake/calls" ||
        fail "./run demo with '$environment' ran on: $(grep '^run-demo' "$fake/calls")"
done <<'PLATFORMS'
|offscreen
QT_QPA_PLATFORM=nosuchplatform|nosuchplatform
DISPLAY=:99|
PLATFORMS
echo "./run demo keeps the QT_QPA_PLATFORM set for it"

# Waits until the walk of run-demo.sh's process PID has its host, failing once the script has
# ended without one.
#   walk_started PID
walk_started() {
    for _ in $(seq 3000); do
        [ -z "$(hosts)" ] || return 0
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$(hosts)" ] || fail "the walk never started"
}

# A stop ends the run at once and leaves nothing: the host and the sandbox end with the script,
# which ends with the signal's status, and no temporary folder stays (the script's, the host's,
# the sandbox's). Started with job control, so SIGINT is not ignored as in a background job. The
# walk's back end holds its answers: it is under way until it is stopped.
for signal in TERM INT HUP; do
    hold_answers '*'
    set -m
    "$root/demo/run-demo.sh" "$work/build/bin" app >"$work/out" 2>"$work/err" &
    script=$!
    set +m
    walk_started "$script"
    answer_at_once
    kill -"$signal" "$script"
    status=0
    wait "$script" || status=$?
    [ "$status" -eq $((128 + $(kill -l "$signal"))) ] ||
        fail "run-demo.sh stopped by SIG$signal ended with status $status"
    [ -z "$(running)" ] || fail "SIG$signal to run-demo.sh left running: $(running | tr '\n' ' ')"
    [ -z "$(leftovers)" ] || fail "SIG$signal to run-demo.sh left: $(leftovers | tr '\n' ' ')"
    ! grep -q '"success"' "$work/out" || fail "the walk ended by itself before SIG$signal"

    # The sandbox on its own, with its CA and key in a temporary folder.
    set -m
    "$work/build/bin/tarvello-sandbox" >"$work/out" 2>"$work/err" &
    sandbox=$!
    set +m
    for _ in $(seq 600); do
        sandbox_line "$work/out" >/dev/null && break
        kill -0 "$sandbox" 2>/dev/null || break
        sleep 0.1
    done
    [[ $(sandbox_line "$work/out") == *"\"caFile\":\"$TMPDIR/"* ]] ||
        fail "the sandbox's CA is not in $TMPDIR"
    kill -"$signal" "$sandbox"
    status=0
    wait "$sandbox" || status=$?
    [ "$status" -eq $((128 + $(kill -l "$signal"))) ] ||
        fail "the sandbox stopped by SIG$signal ended with status $status"
    [ -z "$(leftovers)" ] || fail "the sandbox stopped by SIG$signal left: $(leftovers | tr '\n' ' ')"
done
echo "run-demo.sh and the sandbox stopped by SIGTERM, SIGINT and SIGHUP leave nothing behind"

# Under the script started as a background job (SIGINT ignored, as for its own background jobs),
# the host and the sandbox each stop on SIGINT as on SIGTERM; the run then ends, leaving nothing.
# The walk's back end holds its answers: only the signal ends it.
for program in tarvello-demo tarvello-sandbox; do
    hold_answers '*'
    "$root/demo/run-demo.sh" "$work/build/bin" app >"$work/out" 2>"$work/err" &
    script=$!
    walk_started "$script"
    answer_at_once
    if [ "$program" = tarvello-demo ]; then
        pid=$(hosts)
    else
        pid=$(pgrep -f "^$work/build/bin/$program" || true)
    fi
    [ -n "$pid" ] || fail "the walk never started"
    kill -INT "$pid"
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 "$pid" 2>/dev/null || fail "$program under run-demo.sh went on after SIGINT"
    kill -TERM "$script" 2>/dev/null || true
    wait "$script" || true
    ! grep -q '"success": true' "$work/out" || fail "the walk went through after SIGINT to $program"
    [ -z "$(running)" ] || fail "SIGINT to $program left running: $(running | tr '\n' ' ')"
    [ -z "$(leftovers)" ] || fail "SIGINT to $program left: $(leftovers | tr '\n' ' ')"
done
echo "the host and the sandbox under run-demo.sh stop on SIGINT"
