#!/usr/bin/env bash
# Checks the calls between layers where the includes cannot: every symbol a
# folder's library (libxvltx_<folder>.a in LIBDIR; an engine room's is
# libxvltx_engine_<room>.a) leaves undefined must be defined by that library
# or one of a layer below it. Symbols no layer
# defines come from the system or a third-party library and are fine.
# The order is the build's own (XVLTX_AREAS in CMakeLists.txt).
# Usage: check-layer-links.sh LIBDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: check-layer-links.sh LIBDIR" >&2; exit 2; }
libdir=$1
cmakelists="$(dirname "$0")/../CMakeLists.txt"
order=$(sed -n '/^set(XVLTX_AREAS/,/)/p' "$cmakelists" | tr '\n' ' ' | sed 's/^set(XVLTX_AREAS//; s/).*//')
[ -n "$order" ] || { echo "$cmakelists: no XVLTX_AREAS list" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The work files of a layer: its name with the slash of a room made "_".
key() { echo "${1//\//_}"; }

found=0
for area in $order; do
  k=$(key "$area")
  lib="$libdir/libxvltx_$k.a"
  [ -f "$lib" ] || continue
  found=1
  # U, w and v are taken from elsewhere; every other kind is defined here.
  nm -A -g "$lib" | awk -v uses="$work/uses.$k" -v defs="$work/defs.$k" '
    { kind = $(NF - 1) }
    kind == "U" || kind == "w" || kind == "v" { print $NF > uses; next }
    { print $NF > defs }'
  touch "$work/uses.$k" "$work/defs.$k"
done
[ $found -eq 1 ] || { echo "$libdir: no layer library (libxvltx_*.a) found" >&2; exit 2; }

# Walks up the layers, keeping what this layer and those below define.
bad=0
: > "$work/allowed"
for area in $order; do
  k=$(key "$area")
  [ -f "$work/uses.$k" ] || continue
  sort -u "$work/allowed" "$work/defs.$k" -o "$work/allowed"
  sort -u "$work/uses.$k" | comm -23 - "$work/allowed" > "$work/outside"
  above=0
  for other in $order; do
    if [ $above -eq 1 ] && [ -f "$work/defs.$(key "$other")" ]; then
      # Reported once, at the lowest layer above that defines it.
      sort -u "$work/defs.$(key "$other")" | comm -12 "$work/outside" - > "$work/hit"
      while read -r symbol; do
        echo "libxvltx_$k.a: calls $(c++filt "$symbol") of $other/, a layer above $area/" >&2
        bad=1
      done < "$work/hit"
      comm -23 "$work/outside" "$work/hit" > "$work/rest" && mv "$work/rest" "$work/outside"
    fi
    [ "$other" = "$area" ] && above=1
  done
done
[ $bad -eq 0 ] || exit 1
echo "layers: every call points down"
