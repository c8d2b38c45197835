#!/bin/bash
# Removes what `make install` put in place, as the build folder's
# install_manifest.txt lists it (without the DESTDIR of that install, which
# install_destdir holds). Folders of the program's own go when they
# are left empty; under a DESTDIR every folder left empty up to it goes too,
# and so does every folder the install made (install_made_folders).
set -euo pipefail
build=${1:-build}
manifest=$build/install_manifest.txt
if [ ! -f "$manifest" ]; then
  echo "xvltx: nothing to uninstall: $manifest: not found (no make install from this tree)" >&2
  exit 1
fi
destdir=$(cat "$build/install_destdir" 2>/dev/null || true)
destdir=${destdir%/}
folders=()
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  rm -f -- "$destdir$file"
  folders+=("$(dirname -- "$destdir$file")")
done < "$manifest"
for folder in "${folders[@]}"; do
  while [ -n "$folder" ] && [ "$folder" != "/" ] && [ "$folder" != "." ] && [ "$folder" != "$destdir" ]; do
    case "$folder" in
      */share/xvltx | */share/xvltx/* | */share/doc/xvltx) ;;
      *) if [ -z "$destdir" ] || [[ "$folder" != "$destdir"/* ]]; then break; fi ;;
    esac
    rmdir -- "$folder" 2>/dev/null || break
    folder=$(dirname -- "$folder")
  done
done
# The folders the install made (noted before it put anything in), deepest
# first, when nothing else has been put in them since.
made=$build/install_made_folders
if [ -f "$made" ]; then
  while IFS= read -r folder; do
    [ -n "$folder" ] && [ "$folder" != "/" ] && rmdir -- "$destdir$folder" 2>/dev/null || true
  done < <(awk '{ print length($0) "\t" $0 }' "$made" | sort -rn | cut -f2-)
fi
rm -f -- "$manifest" "$build/install_destdir" "$made"
