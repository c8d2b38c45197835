#!/usr/bin/env bash
# Runs the function-length check on planted functions: one over the limit
# must fail it and be named, one between the warning and the limit is named
# as a warning without failing, one at the warning line is not named at all.
# Usage: function_length_check_test.sh CHECK_SCRIPT
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# plant FILE NAME BODY_LINES: a function of BODY_LINES + 2 lines.
plant() {
  { printf 'int %s(int x) {\n' "$2"
    for ((i = 0; i < $3; i++)); do printf '  x += %d;\n' "$i"; done
    printf '  return x;\n'
    printf '}\n'; } >> "$1"
}
fail() { echo "function_length_check_test: $*" >&2; cat "$work/out" >&2; exit 1; }

mkdir -p "$work/ok" "$work/long"
plant "$work/ok/a.cpp" AtWarning 97          # 100 lines: told nothing
plant "$work/ok/a.cpp" OverWarning 98        # 101 lines: a warning
plant "$work/long/b.cpp" AtLimit 117         # 120 lines: a warning
plant "$work/long/b.cpp" OverLimit 118       # 121 lines: fails

FUNCTION_LINE_LIMIT=120 "$check" "$work/ok" > "$work/out" 2>&1 || fail "failed below the limit"
grep -q 'warning: OverWarning is 101 lines' "$work/out" || fail "no warning for 101 lines"
! grep -q AtWarning "$work/out" || fail "warned at 100 lines"

if FUNCTION_LINE_LIMIT=120 "$check" "$work/long" > "$work/out" 2>&1; then fail "passed over the limit"; fi
grep -q 'error: OverLimit is 121 lines long (limit 120)' "$work/out" || fail "over-limit function not named"
grep -q 'warning: AtLimit is 120 lines' "$work/out" || fail "no warning at the limit"

# The limit in force without the override is the script's own value.
limit=$(sed -n 's/^FAIL_OVER_LINES=\([0-9]*\)$/\1/p' "$check")
[ -n "$limit" ] || fail "FAIL_OVER_LINES not found"
rm -rf "$work/long" && mkdir -p "$work/long"
plant "$work/long/c.cpp" Planted $((limit - 1))
if "$check" "$work/long" > "$work/out" 2>&1; then fail "default limit $limit not applied"; fi
echo "function_length_check_test: ok"
