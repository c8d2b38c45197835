#!/usr/bin/env bash
# The benchmark: a generated combined log of one million lines analysed with
# the default settings, then the micro-benchmarks. The last lines printed are
# the figures: lines per second, wall and CPU seconds, peak memory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
lines=${BENCH_LINES:-1000000}
work="$build/bench-run"
mkdir -p "$work"
log="$work/bench-$lines.log"
if [ ! -s "$log" ]; then
  /usr/bin/python3 "$top/bench/genlog.py" --lines "$lines" --seed 2026 > "$log"
fi

for b in "$build"/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done

rm -rf "$work/out" && mkdir -p "$work/out"
cd "$work"
export VLTXHOME="$top/home/"
/usr/bin/time -v -o "$work/time.txt" "$build/xvltx" "$log" -o "$work/out/index.html" > "$work/run.txt" 2>&1 || {
  echo "xvltx failed:"; tail -20 "$work/run.txt"; exit 1; }
tr "\r" "\n" < "$work/run.txt" | grep -v "^ *$" | tail -3
wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}')
user=$(grep 'User time' "$work/time.txt" | awk '{print $NF}')
sys=$(grep 'System time' "$work/time.txt" | awk '{print $NF}')
rss=$(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}')
secs=$(echo "$wall" | awk -F: '{ s=0; for (i=1;i<=NF;i++) s=s*60+$i; print s }')
cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN{printf "%.2f", u+s}')
echo "lines:            $lines"
awk -v n="$lines" -v s="$secs" 'BEGIN{ if (s > 0) printf "lines per second: %.0f\n", n/s; else print "lines per second: n/a" }'
echo "wall seconds:     $secs"
echo "cpu seconds:      $cpu"
echo "peak memory:      $((rss / 1024)) MiB"
