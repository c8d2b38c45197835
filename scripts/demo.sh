#!/usr/bin/env bash
# Analyses the bundled sample logs with the bundled home folder into out/demo/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/out/demo"
cd "$top/out/demo"
export VLTXHOME="$top/home/"
"$top/build/xvltx" "$top"/examples/*.log* -o "$top/out/demo/index.html"
"$top/build/xvltx" "$top"/examples/*.log* -reportformat pdf -o "$top/out/demo/report.pdf"
echo "Report written to $top/out/demo/ (index.html, report.pdf)"
