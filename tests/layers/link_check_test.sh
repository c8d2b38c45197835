#!/usr/bin/env bash
# Runs the layer link check on tiny layer libraries: a call downwards or into
# the system passes, a call from common/ into reports/ fails naming it, and
# so does one from the engine's core room into its run room.
# Usage: link_check_test.sh CHECK_SCRIPT CXX
set -euo pipefail
check=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# layer_lib AREA SOURCE CASE: builds libxvltx_AREA.a from SOURCE in $work/CASE.
layer_lib() {
  mkdir -p "$work/$3"
  printf '%s\n' "$2" > "$work/$3/$1.cpp"
  "$cxx" -c -o "$work/$3/$1.o" "$work/$3/$1.cpp"
  ar rcs "$work/$3/libxvltx_$1.a" "$work/$3/$1.o"
}

fail() { echo "link_check_test: $*" >&2; exit 1; }

reports='int CommonCount(); int ReportCount() { return CommonCount() + 1; }'
layer_lib common '#include <cstring>
int CommonCount() { return (int)strlen("abc"); }' down
layer_lib reports "$reports" down
"$check" "$work/down" > "$work/out" 2>&1 || fail "downward calls refused: $(cat "$work/out")"

layer_lib common 'int ReportCount(); int CommonCount() { return 3; } int CommonTotal() { return ReportCount(); }' up
layer_lib reports "$reports" up
if "$check" "$work/up" > "$work/out" 2>&1; then fail "upward call passed"; fi
grep -q 'libxvltx_common.a: calls ReportCount() of reports/, a layer above common/' "$work/out" \
  || fail "upward call not named: $(cat "$work/out")"

# Between the engine's rooms: reading may call core, core may not call the run.
layer_lib engine_core 'int CoreCount() { return 1; }' rooms_down
layer_lib engine_reading 'int CoreCount(); int ReadCount() { return CoreCount(); }' rooms_down
layer_lib engine_run 'int ReadCount(); int RunCount() { return ReadCount(); }' rooms_down
"$check" "$work/rooms_down" > "$work/out" 2>&1 || fail "downward calls between rooms refused: $(cat "$work/out")"

layer_lib engine_core 'int RunCount(); int CoreCount() { return RunCount(); }' rooms_up
layer_lib engine_reading 'int CoreCount(); int ReadCount() { return CoreCount(); }' rooms_up
layer_lib engine_run 'int ReadCount(); int RunCount() { return ReadCount() + 1; }' rooms_up
if "$check" "$work/rooms_up" > "$work/out" 2>&1; then fail "upward call between rooms passed"; fi
grep -q 'libxvltx_engine_core.a: calls RunCount() of engine/run/, a layer above engine/core/' "$work/out" \
  || fail "upward call between rooms not named: $(cat "$work/out")"

if "$check" "$work/none" > "$work/out" 2>&1; then fail "missing libraries passed"; fi
echo "link check: upward calls refused (between folders and between rooms), downward calls pass"
