#!/usr/bin/env bash
# Fails when a function of the given source folders (all of src/ by default)
# is longer than 150 lines (FUNCTION_LINE_LIMIT), naming each one. Where a
# function begins and ends comes from universal-ctags.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${FUNCTION_LINE_LIMIT:-150}
if [ $# -eq 0 ]; then set -- src; fi
ctags=$(command -v ctags-universal || command -v ctags || true)
[ -n "$ctags" ] || { echo "check-function-length: ctags not found (Debian universal-ctags)" >&2; exit 1; }
"$ctags" -R --languages=C++ --kinds-C++=f --fields=+ne -o - "$@" | awk -F'\t' -v limit="$limit" '
  {
    first = ""; last = ""
    for (i = 4; i <= NF; i++) {
      if ($i ~ /^line:/) first = substr($i, 6)
      if ($i ~ /^end:/) last = substr($i, 5)
    }
    if (first != "" && last != "" && last - first + 1 > limit) {
      printf "%s:%s: %s is %d lines long (limit %d)\n", $2, first, $1, last - first + 1, limit > "/dev/stderr"
      bad = 1
    }
    n++
  }
  END {
    if (n == 0) { print "check-function-length: no functions found" > "/dev/stderr"; exit 1 }
    if (bad) exit 1
    printf "functions: none over %d lines in %d\n", limit, n
  }'
