# Sourced by the demo's script tests: a workspace of their own for demo/run-demo.sh.
#   . demo-workspace.sh BIN_DIR
# Sets bin (BIN_DIR), root (the source folder) and work (a temporary folder removed on exit)
# and makes work/build/bin with copies of tarvello-demo and tarvello-sandbox: copies, not
# links, since the demo keeps its state and the pictures of a run without --screenshots next
# to its own program's folder, which a link would resolve to the real build folder. The runs'
# temporary folder is work/tmp and their home work/home, which leftovers() checks are empty.
bin=$(cd "${1:?usage: $(basename "$0") BIN_DIR}" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export QT_QPA_PLATFORM=offscreen
# A sanitizer report must not pass for the command's own end; leaks are the suite's business.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=99:detect_leaks=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=99:print_stacktrace=1"
unset TARVELLO_BASE_URL TARVELLO_CA_FILE

work=$(mktemp -d)
# The programs of this workspace still running, one pid a line: none, once its runs have ended.
running() {
    pgrep -f "^$work/build/bin/tarvello-" || true
}
# The demo hosts the runs started, one pid a line: a run's check of its command line, which starts
# nothing and ends at once, is none.
hosts() {
    pgrep -f "^$work/build/bin/tarvello-demo .*--base-url" || true
}
# What a failed check left running (this workspace's own programs) ends with the test.
stop_strays() {
    local pid
    for pid in $(running); do
        kill -KILL "$pid" 2>/dev/null || true
    done
}
trap 'stop_strays; rm -rf "$work"' EXIT
# The runs get an empty home folder, with no XDG locations of their own, which they must leave
# empty; their temporary folders go to work/tmp (Qt's runtime folder, made once and kept, to one
# of its own).
export HOME="$work/home" TMPDIR="$work/tmp"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$work/build/bin" "$HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$bin/tarvello-demo" "$bin/tarvello-sandbox" "$work/build/bin/"

# What the runs left in the temporary folder or the home folder, one a line: nothing, once they
# have ended.
leftovers() {
    find "$TMPDIR" -mindepth 1 -maxdepth 1 -printf '%f\n'
    find "$HOME" -mindepth 1 -maxdepth 1 -printf 'home/%f\n'
}

# The sandbox's line in FILE ({"baseUrl":...,"caFile":...}) once it is whole, for the address and
# CA file it names: none while it is being written.
#   sandbox_line FILE
sandbox_line() {
    local line
    while IFS= read -r line; do
        if [[ $line == *'"caFile":"'*'"'* ]]; then
            printf '%s\n' "$line"
            return 0
        fi
    done 2>/dev/null <"$1"
    return 1
}
# The address and the CA file the sandbox's LINE names.
#   base_url_of LINE / ca_file_of LINE
base_url_of() { sed -n 's/.*"baseUrl":"\([^"]*\)".*/\1/p' <<<"$1"; }
ca_file_of() { sed -n 's/.*"caFile":"\([^"]*\)".*/\1/p' <<<"$1"; }

# From here the sandbox a run starts holds its answers to the requests of SEGMENT ("*": every
# one) for ten minutes, its line naming its address under the slow fault's path, so the run stays
# where it is until it is stopped; answer_at_once puts the sandbox back.
#   hold_answers SEGMENT
hold_answers() {
    local sandbox="$work/build/bin/tarvello-sandbox"
    [ -e "$sandbox-real" ] || mv "$sandbox" "$sandbox-real"
    printf '#!/usr/bin/env bash\nexec "%s" "$@" > >(exec sed -u %s)\n' "$sandbox-real" \
        "'s|\"baseUrl\":\"\\([^\"]*\\)\"|\"baseUrl\":\"\\1/faults/slow/600000/$1\"|'" >"$sandbox"
    chmod +x "$sandbox"
}
answer_at_once() {
    local sandbox="$work/build/bin/tarvello-sandbox"
    [ ! -e "$sandbox-real" ] || mv "$sandbox-real" "$sandbox"
}
