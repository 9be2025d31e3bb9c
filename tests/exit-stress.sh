#!/usr/bin/env bash
# Runs the demo host's failing command many times against a sandbox that serves a certificate of
# another authority, and fails on any run that does not end as a clean failure (exit status 1
# after its one completion line): a crash at exit shows as a signal or a missing line.
# Then quits the demo host many times while a catalog list loads (the sandbox holds the answer
# for ten minutes): every run must end by itself, as a clean failure naming the quit, within a
# generous limit that only tells an end from a hang (a hung run would wait for its request's
# 120 s time-out). No run leaves anything in its temporary folder.
#   tests/exit-stress.sh BIN_DIR [RUNS] [JOBS] [QUIT_RUNS]
# BIN_DIR holds tarvello-demo and tarvello-sandbox; RUNS defaults to 300, JOBS to twice the
# cores (a run spends part of its time waiting on its connection), QUIT_RUNS to 16.
set -euo pipefail
bin=$(cd "${1:?usage: exit-stress.sh BIN_DIR [RUNS] [JOBS] [QUIT_RUNS]}" && pwd)
runs=${2:-300}
jobs=${3:-$(($(nproc) * 2))}
quit_runs=${4:-16}
export QT_QPA_PLATFORM=offscreen
# In a sanitizer build a report must not pass for the command's own failure (status 1); leaks
# are the suite's business, and checking them at every exit would slow each run down.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=99:detect_leaks=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=99:print_stacktrace=1"

work=$(mktemp -d)
sandbox_pids=()
cleanup() {
    for pid in "${sandbox_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
# Qt's runtime folder, made once and kept, is not one of a run's temporary folders.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Starts a sandbox with its own folder and sets base_url and ca_file.
#   start_sandbox NAME [SANDBOX OPTIONS...]
start_sandbox() {
    local name=$1
    shift
    "$bin/tarvello-sandbox" --cert-dir "$work/$name" "$@" \
        >"$work/$name.json" 2>"$work/$name.log" &
    sandbox_pids+=($!)
    # Its line once it is whole.
    local line=""
    for _ in $(seq 1 600); do
        read -r line 2>/dev/null <"$work/$name.json" && break
        line=""
        kill -0 "${sandbox_pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    base_url=$(sed -n 's/.*"baseUrl":"\([^"]*\)".*/\1/p' <<<"$line")
    ca_file=$(sed -n 's/.*"caFile":"\([^"]*\)".*/\1/p' <<<"$line")
    if [ -z "$base_url" ] || [ -z "$ca_file" ]; then
        echo "the sandbox back end did not start:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
}

start_sandbox certs --foreign-certificate

# One run: its own settings folders, so parallel runs share nothing but the sandbox.
one_run() {
    local n=$1 home="$work/run$1"
    mkdir -p "$home/tmp"
    local status=0
    XDG_CONFIG_HOME="$home" XDG_DATA_HOME="$home" XDG_CACHE_HOME="$home" TMPDIR="$home/tmp" \
        "$bin/tarvello-demo" --api-key sbx_live_4f1c9a7e2d --token tok_aurora_ana_valid \
        --base-url "$base_url" --ca-file "$ca_file" batches >"$home/out" 2>"$home/err" ||
        status=$?
    if [ "$status" -ne 1 ] || [ "$(grep -c '"success": false' "$home/out")" -ne 1 ] ||
        grep -q -e 'Sanitizer' -e 'runtime error' "$home/err" || [ -n "$(ls -A "$home/tmp")" ]; then
        echo "run $n: exit status $status; left in its temporary folder: $(ls -A "$home/tmp")" >&2
        cat "$home/out" >&2
        tail -n 20 "$home/err" >&2
        return 1
    fi
    rm -rf "$home"
}
export -f one_run
export bin work base_url ca_file

start=$SECONDS
failed=0
seq 1 "$runs" | xargs -P "$jobs" -I{} bash -c 'one_run {}' || failed=1
echo "$runs runs of the failing command in $((SECONDS - start)) s ($jobs at a time)"
if ((failed)); then
    echo "some runs did not end cleanly" >&2
    exit 1
fi

# The quit while a catalog list loads: the app walk logs in, and the demo quits half a second
# after the first catalog request, whose answer the sandbox holds.
start_sandbox held-catalog
held_url="$base_url/faults/slow/600000/inventories"
held_ca="$ca_file"

quit_run() {
    local n=$1 home="$work/quit$1"
    mkdir -p "$home/tmp"
    local status=0
    XDG_CONFIG_HOME="$home" XDG_DATA_HOME="$home" XDG_CACHE_HOME="$home" TMPDIR="$home/tmp" \
        timeout -k 10 90 "$bin/tarvello-demo" --api-key sbx_live_4f1c9a7e2d \
        --token tok_aurora_ana_valid --base-url "$held_url" --ca-file "$held_ca" \
        --screenshots "$home/shots" --quit-while-catalog-loads app >"$home/out" 2>"$home/err" ||
        status=$?
    if [ "$status" -ne 1 ] || [ "$(grep -c '"success": false' "$home/out")" -ne 1 ] ||
        ! grep -q '"quit":"catalog loading"' "$home/out" ||
        grep -q -e 'Sanitizer' -e 'runtime error' "$home/err" || [ -n "$(ls -A "$home/tmp")" ]; then
        local why=""
        [ "$status" -eq 124 ] && why=" (still running after 90 s: killed)"
        echo "quit run $n: exit status $status$why; left in its temporary folder:" \
            "$(ls -A "$home/tmp")" >&2
        cat "$home/out" >&2
        tail -n 20 "$home/err" >&2
        return 1
    fi
    rm -rf "$home"
}
export -f quit_run
export held_url held_ca

start=$SECONDS
seq 1 "$quit_runs" | xargs -P "$jobs" -I{} bash -c 'quit_run {}' || failed=1
echo "$quit_runs quits while a catalog list loads in $((SECONDS - start)) s ($jobs at a time)"
if ((failed)); then
    echo "some quits did not end cleanly" >&2
    exit 1
fi
