#!/usr/bin/env bash
# Fails when a function of the given source folders (all of src/ by default)
# is longer than FAIL_OVER_LINES, naming each one; names each function longer
# than WARN_OVER_LINES as a warning, which does not fail. Where a function
# begins and ends comes from universal-ctags.
set -euo pipefail

# The longest a function may be. FUNCTION_LINE_LIMIT overrides it for one run.
FAIL_OVER_LINES=120
# Longer than this is told, so a function is split before it reaches the limit.
WARN_OVER_LINES=100

cd "$(dirname "$0")/.."
limit=${FUNCTION_LINE_LIMIT:-$FAIL_OVER_LINES}
warn=${FUNCTION_LINE_WARNING:-$WARN_OVER_LINES}
if [ $# -eq 0 ]; then set -- src; fi
ctags=$(command -v ctags-universal || command -v ctags || true)
[ -n "$ctags" ] || { echo "check-function-length: ctags not found (Debian universal-ctags)" >&2; exit 1; }
"$ctags" -R --languages=C++ --kinds-C++=f --fields=+ne -o - "$@" | sort -t "$(printf '\t')" -k2,2 -k1,1 | awk -F'\t' -v limit="$limit" -v warn="$warn" '
  {
    first = ""; last = ""
    for (i = 4; i <= NF; i++) {
      if ($i ~ /^line:/) first = substr($i, 6)
      if ($i ~ /^end:/) last = substr($i, 5)
    }
    n++
    if (first == "" || last == "") next
    len = last - first + 1
    if (len > limit) {
      printf "%s:%s: error: %s is %d lines long (limit %d)\n", $2, first, $1, len, limit > "/dev/stderr"
      bad++
    } else if (len > warn) {
      printf "%s:%s: warning: %s is %d lines long (warning over %d, limit %d)\n", $2, first, $1, len, warn, limit
      warned++
    }
  }
  END {
    if (n == 0) { print "check-function-length: no functions found" > "/dev/stderr"; exit 1 }
    if (bad) { printf "functions: %d over %d lines in %d\n", bad, limit, n > "/dev/stderr"; exit 1 }
    printf "functions: none over %d lines in %d, %d over %d\n", limit, n, warned + 0, warn
  }'
