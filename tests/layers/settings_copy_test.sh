#!/usr/bin/env bash
# Compiles small files against the settings record: copying it through
# CopySettings compiles, a plain copy (which would share its owned lists)
# is refused by the compiler.
# Usage: settings_copy_test.sh CXX SOURCE_DIR
set -euo pipefail
cxx=$1
src=$2/src
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "settings_copy_test: $*" >&2; exit 1; }

# compiles NAME BODY: whether BODY, in a function beside the record, compiles.
compiles() {
  printf '#include <utility>\n#include "settings/settings_record.h"\nvoid Planted() {\n%s\n}\n' "$2" > "$work/$1.cpp"
  "$cxx" -std=c++20 -fsyntax-only -I "$src" "$work/$1.cpp" > "$work/$1.out" 2>&1
}

compiles copy_settings 'static SettingsRecord b; CopySettings(&b, &gSettings);' \
  || fail "CopySettings refused: $(cat "$work/copy_settings.out")"

for planted in 'SettingsRecord b = gSettings; (void)b;' \
               'SettingsRecord b(gSettings); (void)b;' \
               'gSettingsBackup = gSettings;' \
               'SettingsRecord b = std::move(gSettings); (void)b;' \
               'auto* b = new SettingsRecord(gSettings); delete b;'; do
  if compiles planted "$planted"; then fail "plain copy compiled: $planted"; fi
  grep -q 'SettingsRecord(const SettingsRecord&)\|operator=(const SettingsRecord&)' "$work/planted.out" \
    || fail "plain copy refused for another reason: $planted: $(cat "$work/planted.out")"
done
echo "settings record: plain copies refused, CopySettings compiles"
