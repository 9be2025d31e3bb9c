#!/usr/bin/env bash
# Runs every `./run demo` command line of README.md's code blocks as it is written there, as
# ./run demo runs it (demo/run-demo.sh on the built programs), in the README's order, from a fresh
# state: each must succeed and leave no program running and nothing in the temporary folder; the
# files a run names are still there after it, in the build folder. A line with a placeholder
# (ARGS...) shows a form, not a command. The runs share the sandbox's state, as runs of ./run demo
# do, so an operation id the README names (refund 5006) must be the one its earlier lines make.
#   tests/demo/readme-commands-test.sh BIN_DIR [scripted | commands]
# BIN_DIR holds tarvello-demo and tarvello-sandbox. The runs use a build folder of their own,
# so their state and pictures stay out of the real one. The scripted run (the line without a
# command) keeps its sales to itself: it goes beside the lines with a command, in a build folder
# of its own; `scripted` or `commands` runs one of the two parts alone.
set -euo pipefail
if (($# == 1)); then
    parts=()
    for part in scripted commands; do
        "$0" "$1" "$part" &
        parts+=($!)
    done
    trap 'kill -TERM "${parts[@]}" 2>/dev/null || true' EXIT
    status=0
    for pid in "${parts[@]}"; do
        wait "$pid" || status=1
    done
    exit "$status"
fi
part=$2
[ "$part" = scripted ] || [ "$part" = commands ] || { echo "unknown part: $part" >&2; exit 2; }
. "$(dirname "$0")/demo-workspace.sh" "$1"

# The command lines, one a line, each as shell words quoted again.
commands=$(python3 - "$root/README.md" <<'EOF'
import shlex, sys
block = False
for line in open(sys.argv[1], encoding="utf-8"):
    if line.startswith("```"):
        block = not block
    elif block and line.startswith("./run demo"):
        words = shlex.split(line, comments=True)[2:]
        if not any(word.endswith("...") for word in words):
            print(shlex.join(words))
EOF
)
[ -n "$commands" ] || { echo "FAIL: no ./run demo command in README.md" >&2; exit 1; }

fail() { # fail WHY: the command running, why it failed, its output and the end of its log
    echo "FAIL: ./run demo ${args[*]}: $*" >&2
    echo "--- output" >&2
    cat "$work/out" >&2
    echo "--- its log (last lines)" >&2
    tail -n 30 "$work/err" >&2
    exit 1
}

state="$work/build/sandbox/state.json"
while IFS= read -r line; do
    # The scripted run's line has no words.
    if [ "$part" = scripted ]; then
        [ -z "$line" ] || continue
    else
        [ -n "$line" ] || continue
    fi
    eval "args=($line)"
    # The scripted run keeps its sales to itself: the state stays as it was.
    before=$(cat "$state" 2>/dev/null || echo none)
    status=0
    "$root/demo/run-demo.sh" "$work/build/bin" "${args[@]}" </dev/null >"$work/out" 2>"$work/err" ||
        status=$?
    [ "$status" -eq 0 ] || fail "ended with status $status"
    [ -z "$(running)" ] || fail "left programs running: $(running | tr '\n' ' ')"
    [ -z "$(leftovers)" ] || fail "left in the temporary folder: $(leftovers | tr '\n' ' ')"
    # The terminal gets the results, the demo's own messages and warnings, not the log.
    ! grep -q '^tarvello\.api: \|^Content-Disposition: \|propagateSizeHints\|XDG_RUNTIME_DIR' \
        "$work/err" || fail "flooded the terminal with the log"
    gone=$(python3 - "$work" "$work/out" <<'NAMED'
import os, re, sys
work, out = sys.argv[1], sys.argv[2]
named = set(re.findall(re.escape(work) + r'/[^\s"(),]+', open(out, encoding="utf-8").read()))
print(" ".join(sorted(p for p in named
                      if not os.path.exists(p) or not p.startswith(work + "/build/"))))
NAMED
)
    [ -z "$gone" ] || fail "named files that are gone or outside the build folder: $gone"
    if ((${#args[@]})); then
        grep -q '^{"success": true' "$work/out" || fail "no successful completion"
    else
        # The scripted run ends with status 1 when a step fails other than as it expects: none may
        # be stuck or lose its record, and the only refusals are those of the host's bad input it
        # sends on purpose (an amount of 0, bad BINs, a currency, an unknown id, a sale refunded
        # already).
        ! grep -q '"autopilot"\|"walked":false\|recorded no' "$work/out" ||
            fail "a run got stuck or left no record"
        ! grep '^{"success": false' "$work/out" | grep -qv '"error":{"code":1[12][0-9][0-9],' ||
            fail "a run failed other than on bad input"
        # Each refusal it asks for is said to be the one expected.
        [ "$(grep -c '^# refused as expected: 1[12][0-9][0-9] "' "$work/out")" -eq 5 ] ||
            fail "the five refusals asked for are not each said to be expected"
        # Its closing line names the log it counts, kept in the build folder.
        log=$(sed -n 's/^# the SDK.s own log (redacted) of these runs: \(.*\) ([0-9]* lines)$/\1/p' \
            "$work/out")
        [ -n "$log" ] && [ -s "$log" ] || fail "the closing line names no log that is kept"
        [ "$(cat "$state" 2>/dev/null || echo none)" = "$before" ] ||
            fail "the scripted run changed the state of the runs with a command"
    fi
    echo "ok: ./run demo ${args[*]}"
done <<<"$commands"
