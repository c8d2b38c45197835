#!/usr/bin/env bash
# Checks that every folder of src/ includes only itself and the layers below
# it. The order is the one the build links in (CMakeLists.txt, README).
set -euo pipefail
cd "$(dirname "$0")/../src"
grep -rEn '^\s*#\s*include "[a-z_]+/' . | awk -v order="common settings netclient engine pdf graphics reports net shell" '
  BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
  {
    split($0, path, "/"); from = path[2]
    match($0, /#[ \t]*include "[a-z_]+\//); to = substr($0, RSTART, RLENGTH)
    sub(/.*"/, "", to); sub(/\/$/, "", to)
    if (!(from in rank)) { print "unknown folder " from ": " $0 > "/dev/stderr"; bad = 1; next }
    if (!(to in rank) || rank[to] > rank[from]) {
      split($0, loc, ":"); print loc[1] ": includes " to "/, a layer above " from "/" > "/dev/stderr"; bad = 1
    }
  }
  END { if (bad) exit 1; print "layers: every include points down" }'
