#!/usr/bin/env bash
# Checks that every folder of src/ includes only itself and the layers below
# it. The order is the one the build links in (XVLTX_AREAS in CMakeLists.txt,
# README); the engine's rooms (engine/<room>/) are layers of their own, and a
# file directly in engine/ belongs to no room and is refused.
# Usage: check-layers.sh [SRC_DIR]   (src/ of this checkout by default)
set -euo pipefail
cmakelists="$(dirname "$0")/../CMakeLists.txt"
order=$(sed -n '/^set(XVLTX_AREAS/,/)/p' "$cmakelists" | tr '\n' ' ' | sed 's/^set(XVLTX_AREAS//; s/).*//')
[ -n "$order" ] || { echo "$cmakelists: no XVLTX_AREAS list" >&2; exit 2; }
cd "${1:-$(dirname "$0")/../src}"
grep -rEn '^\s*#\s*include "[a-z_]+/' . | awk -v order="$order" '
  BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
  # The layer of a path: its first folder, or engine/<room> inside the engine.
  function layer(path,   part) {
    split(path, part, "/")
    return part[1] == "engine" ? "engine/" part[2] : part[1]
  }
  {
    split($0, loc, ":"); file = substr(loc[1], 3)
    from = layer(file)
    if (from ~ /^engine\/.*\./) from = "engine"
    match($0, /#[ \t]*include "[^"]*"/); to = substr($0, RSTART, RLENGTH)
    sub(/^[^"]*"/, "", to); sub(/"$/, "", to)
    to = (to ~ /^engine\/[a-z_]+\//) ? layer(to) : (to ~ /^engine\//) ? "engine" : layer(to)
    if (!(from in rank)) { print loc[1] ": in no layer (" from "): " $0 > "/dev/stderr"; bad = 1; next }
    if (!(to in rank) || rank[to] > rank[from]) {
      print loc[1] ": includes " to "/, a layer above " from "/" > "/dev/stderr"; bad = 1
    }
  }
  END { if (bad) exit 1; print "layers: every include points down" }'
