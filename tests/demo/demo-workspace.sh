# Sourced by the demo's script tests: a workspace of their own for demo/run-demo.sh.
#   . demo-workspace.sh BIN_DIR
# Sets bin (BIN_DIR), root (the source folder) and work (a temporary folder removed on exit)
# and makes work/build/bin with copies of tarvello-demo and tarvello-sandbox: copies, not
# links, since the demo keeps its state and the pictures of a run without --screenshots next
# to its own program's folder, which a link would resolve to the real build folder.
bin=$(cd "${1:?usage: $(basename "$0") BIN_DIR}" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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
cp "$bin/tarvello-demo" "$bin/tarvello-sandbox" "$work/build/bin/"
