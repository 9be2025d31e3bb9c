#!/usr/bin/env bash
# demo/run-demo.sh beside other runs, killed, stopped, or losing its back end: a run waits only
# for what it shares with another, keeps the logs it names, leaves nothing running when killed,
# and a scripted run whose back end goes says so and fails, naming the step.
#   tests/demo/run-demo-together-test.sh BIN_DIR
# BIN_DIR holds tarvello-demo and tarvello-sandbox. The runs use a build folder of their own, so
# they leave nothing in the real one.
set -euo pipefail
. "$(dirname "$0")/demo-workspace.sh" "$@"
script="$root/demo/run-demo.sh"
state="$work/build/sandbox/state.json"
logs="$work/build/demo"
mkdir -p "$logs" "$(dirname "$state")"

# A run the test stopped (SIGSTOP) for a while; a failure lets it go on to its end.
stopped_run=""
fail() {
    echo "FAIL: $*" >&2
    if [ -n "$stopped_run" ]; then
        kill -TERM "$stopped_run" 2>/dev/null || true
        kill -CONT "$stopped_run" 2>/dev/null || true
    fi
    for f in "$work"/*.out "$work"/*.err; do
        [ -e "$f" ] || continue
        echo "--- $(basename "$f") (last lines)" >&2
        tail -n 20 "$f" >&2
    done
    exit 1
}

# Waits until the command succeeds: what a run does meanwhile takes however long a loaded machine
# takes, up to the limit that tells a run that never gets there.
#   until_true WHAT COMMAND...
until_true() {
    local what=$1
    shift
    for _ in $(seq 6000); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what never came"
}
# The same while run PID lives: a run that ends first, which cannot get there any more, fails the
# wait at once.
#   until_true_in PID WHAT COMMAND...
until_true_in() {
    local run=$1 what=$2
    shift 2
    for _ in $(seq 6000); do
        "$@" && return 0
        kill -0 "$run" 2>/dev/null || break
        sleep 0.1
    done
    "$@" || fail "$what never came (the run had ended)"
}
sandbox_up() { pgrep -f "^$work/build/bin/tarvello-sandbox" >/dev/null; }
host_up() { [ -n "$(hosts)" ]; }
nothing_left() { [ -z "$(running)" ]; }
state_free() { flock -n "$state.lock" true; }
# A sandbox serves from the state: its process id is in the state's lock file, which it holds.
serving() {
    local pid
    pid=$(pgrep -f "^$work/build/bin/tarvello-sandbox") &&
        [ "$(cat "$state.lock" 2>/dev/null)" = "$pid" ]
}
says() { grep -q -- "$2" "$1" 2>/dev/null; } # says FILE PATTERN

# Killed (SIGKILL, which no trap sees) during a walk, the run leaves neither its host nor its
# sandbox: both stop as on SIGTERM, letting go of the state and their temporary folders, and the
# next run serves from the state at once. The walk's back end holds its answers: it is under way
# until it is killed.
hold_answers '*'
"$script" "$work/build/bin" app >"$work/walk.out" 2>"$work/walk.err" &
walk=$!
until_true_in "$walk" "the walk's host and sandbox" eval 'sandbox_up && host_up'
kill -KILL "$walk"
wait "$walk" 2>/dev/null || true
until_true "the end of the killed run's programs" nothing_left
state_free || fail "the killed run's sandbox still holds $state"
[ -z "$(leftovers)" ] || fail "the killed run left: $(leftovers | tr '\n' ' ')"
answer_at_once
"$script" "$work/build/bin" charge 15 --pay cash </dev/null >"$work/next.out" 2>"$work/next.err" ||
    fail "the run after the killed one failed"
! says "$work/next.err" waiting || fail "the run after the killed one waited"
# A sandbox whose starter is gone before it asks to follow it (the process named has ended)
# stops at once, as on SIGTERM, having made nothing.
sh -c : &
gone=$!
wait "$gone"
status=0
timeout 600 "$work/build/bin/tarvello-sandbox" --parent-pid "$gone" --state "$state" \
    >"$work/orphan.out" 2>&1 || status=$?
[ "$status" -eq 143 ] || fail "a sandbox whose starter had gone ended with status $status"
! [ -s "$work/orphan.out" ] || fail "a sandbox whose starter had gone started"
[ -z "$(leftovers)" ] || fail "a sandbox whose starter had gone left: $(leftovers | tr '\n' ' ')"
echo "run-demo.sh killed: its host and sandbox end, and the next run serves at once"

# Its sandbox killed outright (SIGKILL, which leaves it no time to remove its folder, with its CA
# and key), the run removes that folder as it ends.
hold_answers '*'
"$script" "$work/build/bin" app >"$work/walk.out" 2>"$work/walk.err" &
walk=$!
until_true_in "$walk" "the walk's host and sandbox" eval 'sandbox_up && host_up'
answer_at_once
kill -KILL "$(pgrep -f "^$work/build/bin/tarvello-sandbox")"
kill -TERM "$walk" 2>/dev/null || true
wait "$walk" 2>/dev/null || true
until_true "the end of the run's programs" nothing_left
[ -z "$(leftovers)" ] || fail "the run whose sandbox was killed left: $(leftovers | tr '\n' ' ')"
echo "run-demo.sh whose sandbox is killed removes the sandbox's folder"

# Its host killed outright (SIGKILL, as by the out-of-memory killer) during an app sale, the run
# removes the host's folder, which holds the walk's store with the merchant's session token, and
# names the sale as a stopped host does. The back end (on a state of its own) holds the answer to
# the chip sale's report, so the host dies with its card's completion unconfirmed: the sale is
# named pending, never registered.
"$work/build/bin/tarvello-sandbox" --state "$work/held.json" >"$work/held.out" 2>/dev/null &
held=$!
until_true_in "$held" "the sandbox that holds the report" sandbox_line "$work/held.out" >/dev/null
line=$(sandbox_line "$work/held.out")
url=$(base_url_of "$line")
ca=$(ca_file_of "$line")
"$script" "$work/build/bin" --base-url "$url/faults/slow/600000/operationCompletion.json" \
    --ca-file "$ca" app sale 40 --pay card --card chip-pin </dev/null >"$work/walk.out" \
    2>"$work/walk.err" &
walk=$!
noted() { [ -s "$(ls "$TMPDIR"/tarvello-demo-*/held-operation 2>/dev/null | head -n 1)" ]; }
until_true_in "$walk" "the walk's sale taken" noted
grep -rqs "tok_" "$TMPDIR"/tarvello-demo-*/store-* ||
    fail "the walk's store keeps no session token to remove"
kill -KILL "$(hosts)"
status=0
wait "$walk" || status=$?
[ "$status" -eq 137 ] || fail "the run whose host was killed ended with status $status"
sale=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["sales"][-1]["id"])' \
    "$work/held.json")
says "$work/walk.err" "^# the demo host ended by signal 9 (KILL) while the back end holds the \
sale with operationId $sale pending: its card's completion was not confirmed$" ||
    fail "the run whose host was killed did not name sale $sale pending"
! says "$work/walk.err" "registered the sale" || fail "the run named pending sale $sale registered"
! ls -d "$TMPDIR"/tarvello-demo-* 2>/dev/null || fail "the killed host's folder stayed"
kill -TERM "$held"
wait "$held" || true
until_true "the end of the run's programs" nothing_left
[ -z "$(leftovers)" ] || fail "the run whose host was killed left: $(leftovers | tr '\n' ' ')"
echo "run-demo.sh whose host is killed removes the host's folder and names its sale"

# The same on the run's own sandbox, and a stop (Ctrl+C, to the run's process group) in its
# place: the terminal names the sale, and the walk's log keeps the SDK's lines. The sandbox holds
# the answer to the receipt e-mail (its line names its address under the slow fault's path), so
# the host is stopped with its cash sale registered and the walk unfinished. Ctrl+C reaches the
# host twice, from the terminal and from the run, in either order: it names signal 2 all the same.
hold_answers saveBuyer.json
for signal in KILL INT; do
    set -m
    "$script" "$work/build/bin" app sale 5 --pay cash --receipt comprador@correo.com </dev/null \
        >"$work/walk.out" 2>"$work/walk.err" &
    walk=$!
    set +m
    until_true_in "$walk" "the walk's sale taken" noted
    sale=$(sed -n 's/.*operationId \([0-9]*\).*/\1/p' "$TMPDIR"/tarvello-demo-*/held-operation)
    if [ "$signal" = KILL ]; then
        kill -KILL "$(hosts)"
        said="^# the demo host ended by signal 9 (KILL) after the back end registered the sale"
    else
        kill -INT -- -"$walk"
        said="^stopped by signal 2 after the back end registered the sale"
    fi
    status=0
    wait "$walk" || status=$?
    [ "$status" -eq $((128 + $(kill -l "$signal"))) ] ||
        fail "the walk whose host got SIG$signal ended with status $status"
    says "$work/walk.err" "$said with operationId $sale$" ||
        fail "the walk whose host got SIG$signal did not name sale $sale on the terminal"
    says "$logs/app.log" '^tarvello\.api: ' || fail "the walk's log has not the SDK's lines"
    until_true "the end of the run's programs" nothing_left
    [ -z "$(leftovers)" ] ||
        fail "the walk whose host got SIG$signal left: $(leftovers | tr '\n' ' ')"
done
answer_at_once
echo "run-demo.sh whose host is killed or stopped after an app sale names the sale on the terminal"

# Killed during a step, the scripted run leaves no file of its steps in its folder.
"$script" "$work/build/bin" >"$work/killed.out" 2>"$work/killed.err" &
killed=$!
until_true_in "$killed" "the scripted run's second step" says "$work/killed.out" '^# charge 12.50 '
kill -KILL "$killed"
wait "$killed" 2>/dev/null || true
until_true "the end of the killed scripted run's programs" nothing_left
! [ -e "$logs/step.json" ] || fail "the killed scripted run left $logs/step.json"
[ -z "$(leftovers)" ] || fail "the killed scripted run left: $(leftovers | tr '\n' ' ')"
echo "run-demo.sh killed during a step of the scripted run leaves no file of it"

# A stop as the sandbox starts (once it serves from the state, and a moment later, up to the time
# the run takes to go on) ends the run with the signal's status, without an error of its own,
# and leaves nothing. The sandbox holds its answers, so the run is still there at any moment.
hold_answers '*'
for moment in TERM:0 INT:0 HUP:0 TERM:0.01 INT:0.02 HUP:0.03 TERM:0.04 INT:0.05 HUP:0.06 \
    TERM:0.08 INT:0.1 HUP:0.15; do
    signal=${moment%:*}
    set -m
    "$script" "$work/build/bin" batches >"$work/stop.out" 2>"$work/stop.err" &
    run=$!
    set +m
    until_true_in "$run" "the sandbox's start" serving
    sleep "${moment#*:}"
    kill -"$signal" "$run"
    status=0
    wait "$run" || status=$?
    [ "$status" -eq $((128 + $(kill -l "$signal"))) ] ||
        fail "SIG$signal ${moment#*:} s after the sandbox starts: status $status"
    ! says "$work/stop.err" 'Traceback\|Error' ||
        fail "SIG$signal ${moment#*:} s after the sandbox starts printed: $(cat "$work/stop.err")"
    [ -z "$(running)" ] || fail "SIG$signal as the sandbox starts left: $(running | tr '\n' ' ')"
    [ -z "$(leftovers)" ] || fail "SIG$signal then left: $(leftovers | tr '\n' ' ')"
done
answer_at_once
echo "run-demo.sh stopped as its sandbox starts ends quietly, leaving nothing"

# A run with a command beside the scripted run shares neither its sandbox nor its logs: it does
# not wait, and the scripted run's logs stay. A run that writes pictures to one of the scripted
# run's folders waits for it, saying what it waits for, wherever its command stands among the
# options. The scripted run, stopped (SIGSTOP) once its sandbox serves, holds its turn until the
# test lets it go on.
echo "an earlier run's line" >"$logs/sandbox.log"
"$script" "$work/build/bin" charge 15 --pay cash </dev/null >"$work/args.out" 2>"$work/args.err" ||
    fail "a run with a command failed"
says "$logs/sandbox.log" "an earlier run's line" ||
    fail "a run with a command emptied the scripted run's sandbox.log"
"$script" "$work/build/bin" >"$work/scripted.out" 2>"$work/scripted.err" &
scripted=$!
until_true_in "$scripted" "the scripted run's sandbox" says "$work/scripted.out" \
    '^# sandbox back end at '
kill -STOP "$scripted"
stopped_run=$scripted
"$script" "$work/build/bin" charge 15 --pay cash </dev/null >"$work/args.out" 2>"$work/args.err" ||
    fail "a run with a command beside the scripted run failed"
! says "$work/args.err" waiting || fail "a run with a command waited for the scripted run"
says "$work/args.out" '^{"success": true' || fail "the charge beside the scripted run failed"
"$script" "$work/build/bin" settings </dev/null >"$work/settings.out" 2>"$work/settings.err" &
settings=$!
waits_for_scripted="^# waiting for the run of process $scripted, which writes the scripted run's \
logs in $logs and pictures in $work/build/screenshots/demo$"
until_true_in "$settings" "the settings run's wait" says "$work/settings.err" "$waits_for_scripted"
"$script" "$work/build/bin" --api-key sbx_live_4f1c9a7e2d app sale 5 --pay cash </dev/null \
    >"$work/sale.out" 2>"$work/sale.err" &
sale=$!
until_true_in "$sale" "the wait of the sale with an option first" says "$work/sale.err" \
    "$waits_for_scripted"
echo "run-demo.sh beside the scripted run waits only for the pictures it shares"

# The scripted run whose sandbox ends meanwhile says the back end has gone, names the step and
# fails; the run that waited goes on.
scripted_sandbox() { pgrep -f "^$work/build/bin/tarvello-sandbox .*--fixture [^ ]*$"; }
kill -TERM "$(scripted_sandbox)" || fail "no sandbox of the scripted run to stop"
until_true "the end of the scripted run's sandbox" eval '! scripted_sandbox >/dev/null'
kill -CONT "$scripted"
stopped_run=""
status=0
wait "$scripted" || status=$?
[ "$status" -eq 1 ] || fail "the scripted run without its back end ended with status $status"
says "$work/scripted.err" '^# the back end has gone (.*): the run stops at "..*"$' ||
    fail "the scripted run did not say its back end had gone, naming the step"
[ "$(grep -c '^# the back end has gone' "$work/scripted.err")" -eq 1 ] ||
    fail "the scripted run said more than once that its back end had gone"
for run in settings sale; do
    status=0
    wait "${!run}" || status=$?
    [ "$status" -eq 0 ] || fail "the $run run that waited ended with status $status"
done
says "$work/sale.out" '^{"success": true' || fail "the sale with an option first did not go through"
[ -n "$(ls "$work/build/screenshots/demo/app-sale")" ] ||
    fail "the sale with an option first left no pictures in app-sale"
until_true "the end of the runs' programs" nothing_left
echo "the scripted run without its back end fails, naming the step"

# An app run that waits for another names that run and what it does, and each keeps its logs: the
# one that waits takes logs of its own as it starts. The test holds the state's turn meanwhile, so
# the first run keeps its turn on the pictures, waiting for the state, until the second has said
# it waits.
state_turn="$work/build/sandbox/run.lock"
exec {turn}>>"$state_turn"
flock "$turn"
: >"$state_turn"
"$script" "$work/build/bin" app cart </dev/null >"$work/first.out" 2>"$work/first.err" {turn}>&- &
first=$!
pictures_turn() { read -r line <"$logs/run.lock" && [ "$line" = "$1" ]; } # pictures_turn LINE
until_true_in "$first" "the cart's turn on the pictures" \
    pictures_turn "$first writes pictures in $work/build/screenshots/demo/app-cart"
"$script" "$work/build/bin" app sale 7 --pay cash </dev/null >"$work/second.out" \
    2>"$work/second.err" {turn}>&- &
second=$!
until_true_in "$second" "the sale's wait" says "$work/second.err" "^# waiting for the run of \
process $first, which writes pictures in $work/build/screenshots/demo/app-cart$"
exec {turn}>&-
for run in first second; do
    status=0
    wait "${!run}" || status=$?
    [ "$status" -eq 0 ] || fail "the $run app run ended with status $status"
done
for named in "first|the log of this run: $logs/app.log" \
    "first|the sandbox's log: $logs/command-sandbox.log" \
    "second|the log of this run: $logs/app-2.log" \
    "second|the sandbox's log: $logs/command-sandbox-2.log"; do
    says "$work/${named%%|*}.err" "^# ${named#*|}$" ||
        fail "the ${named%%|*} app run did not name ${named#*|}"
done
until_true "the end of the runs' programs" nothing_left
echo "run-demo.sh: an app run waits for another naming it, and each keeps its logs"

# Two runs at once on a back end of their own each write a log of their own: the second, while
# the first waits on a back end that does not answer, gets command-2.log.
"$work/build/bin/tarvello-sandbox" >"$work/silent.out" 2>/dev/null &
silent=$!
until_true_in "$silent" "the silent sandbox" sandbox_line "$work/silent.out" >/dev/null
line=$(sandbox_line "$work/silent.out")
url=$(base_url_of "$line")
ca=$(ca_file_of "$line")
kill -STOP "$silent"
# The lines an earlier run left in command.log are not the first run's request.
: >"$logs/command.log"
"$script" "$work/build/bin" --base-url "$url" --ca-file "$ca" batches </dev/null \
    >"$work/first.out" 2>"$work/first.err" &
first=$!
until_true_in "$first" "the first run's request" says "$logs/command.log" '^tarvello\.api: '
"$script" "$work/build/bin" --base-url https://127.0.0.1:9 batches </dev/null >"$work/second.out" \
    2>"$work/second.err" || true
says "$work/second.err" "^# the log of this run: $logs/command-2.log$" ||
    fail "the second run at once did not name a log of its own"
! says "$logs/command.log" 127.0.0.1:9 || fail "the second run wrote the first one's log"
kill -TERM "$first"
wait "$first" || true
kill -CONT "$silent"
kill -TERM "$silent"
wait "$silent" || true
until_true "the end of the runs' programs" nothing_left
[ -z "$(leftovers)" ] || fail "the runs left in the temporary folder: $(leftovers | tr '\n' ' ')"
echo "run-demo.sh: two runs at once write logs of their own"
