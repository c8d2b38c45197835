#!/usr/bin/env bash
# Runs the include check on small planted source trees: includes down the
# folders and the engine's rooms pass; an include of a room above, of a
# folder above, of an engine header outside any room, and a file outside
# any room each fail, naming the file.
# Usage: include_check_test.sh CHECK_SCRIPT
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "include_check_test: $*" >&2; exit 1; }

# plant FILE INCLUDE...: a fresh tree holding FILE with those includes.
plant() {
  local file=$1
  shift
  rm -rf "$work/src" && mkdir -p "$work/src/$(dirname "$file")"
  for header in "$@"; do printf '#include "%s"\n' "$header"; done > "$work/src/$file"
}

plant engine/hits/planted.cpp engine/hits/addhit.h engine/reading/logentry.h engine/core/diagnostics.h \
  settings/settings_record.h common/strings.h
"$check" "$work/src" > "$work/out" 2>&1 || fail "downward includes refused: $(cat "$work/out")"

# file|include|what the refusal says
while IFS='|' read -r file header said; do
  plant "$file" common/strings.h "$header"
  if "$check" "$work/src" > "$work/out" 2>&1; then fail "not refused: $file including $header"; fi
  grep -qF "./$file: $said" "$work/out" || fail "refusal not named ($file, $header): $(cat "$work/out")"
done <<'CASES'
engine/reading/planted.cpp|engine/hits/hitprep.h|includes engine/hits/, a layer above engine/reading/
engine/core/planted.h|engine/run/process.h|includes engine/run/, a layer above engine/core/
engine/core/planted.cpp|engine/logentry.h|includes engine/, a layer above engine/core/
common/planted.cpp|engine/core/diagnostics.h|includes engine/core/, a layer above common/
engine/run/planted.cpp|reports/report_driver.h|includes reports/, a layer above engine/run/
engine/planted.cpp|engine/core/diagnostics.h|in no layer (engine)
CASES
echo "include check: upward includes between rooms and folders refused, downward ones pass"
