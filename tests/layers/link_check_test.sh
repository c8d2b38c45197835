#!/usr/bin/env bash
# Runs the layer link check on tiny layer libraries: a call downwards or into
# the system passes, a call from common/ into engine/ fails naming it.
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

engine='int CommonCount(); int EngineCount() { return CommonCount() + 1; }'
layer_lib common '#include <cstring>
int CommonCount() { return (int)strlen("abc"); }' down
layer_lib engine "$engine" down
"$check" "$work/down" > "$work/out" 2>&1 || fail "downward calls refused: $(cat "$work/out")"

layer_lib common 'int EngineCount(); int CommonCount() { return 3; } int CommonTotal() { return EngineCount(); }' up
layer_lib engine "$engine" up
if "$check" "$work/up" > "$work/out" 2>&1; then fail "upward call passed"; fi
grep -q 'libxvltx_common.a: calls EngineCount() of engine/, a layer above common/' "$work/out" \
  || fail "upward call not named: $(cat "$work/out")"

if "$check" "$work/none" > "$work/out" 2>&1; then fail "missing libraries passed"; fi
echo "link check: upward call refused, downward calls pass"
