#!/usr/bin/env bash
# The benchmark: a generated combined log (2,000,000 lines unless BENCH_LINES
# says otherwise) analysed with the default settings, HTML report and graphs
# included; once with the threads the machine has, once with one thread, and
# by analog (when installed) on the same log. Then the micro-benchmarks.
#
# It fails (exit status 1) when an xvltx run is wrong: a failed run, no
# report, a hit count other than the log's line count, or a report set of
# the threaded run that differs from the one-thread run by a single byte.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
lines=${BENCH_LINES:-2000000}
work="$build/bench-run"
mkdir -p "$work"
# The log's name carries the generator's checksum: a changed generator
# makes a new log.
sum=$(md5sum "$top/bench/genlog.py" | cut -c1-8)
log="$work/bench-$lines-$sum.log"
if [ ! -s "$log" ]; then
  echo "generating $lines lines into $log ..."
  rm -f "$work"/bench-*.log
  /usr/bin/python3 "$top/bench/genlog.py" --lines "$lines" --seed 2026 > "$log.tmp"
  mv "$log.tmp" "$log"
fi

if [ "${BENCH_MICRO:-1}" != 0 ]; then
  for b in "$build"/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2
  done
fi

cores=$(nproc)
threads=${XVLTX_THREADS:-$cores}
export VLTXHOME="$top/home/"
cd "$work"

fail() { echo "BENCH FAILED: $*" >&2; exit 1; }

# Runs a command under /usr/bin/time; sets wall (seconds), cpu (seconds) and
# rss (KiB) from its figures.
measure() {
  local name=$1; shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time-$name.txt" "$@" > "$work/run-$name.txt" 2>&1
  local status=$?
  read -r wall user sys rss < <(tail -1 "$work/time-$name.txt")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN{printf "%.2f", u+s}')
  return $status
}

# One xvltx run into out-<name>/, checked.
run_xvltx() {
  local name=$1 n=$2
  rm -rf "$work/out-$name" && mkdir -p "$work/out-$name"
  XVLTX_THREADS=$n measure "$name" "$build/xvltx" "$log" -o "$work/out-$name/index.html" ||
    { tail -20 "$work/run-$name.txt"; fail "xvltx ($n threads) exited with an error"; }
  [ -s "$work/out-$name/index.html" ] || fail "xvltx ($n threads) wrote no report"
  local hits
  hits=$(/usr/bin/python3 - "$work/out-$name/index.html" <<'EOF'
import re, sys
text = re.sub(r"<[^>]+>", " ", open(sys.argv[1], encoding="latin-1").read())
m = re.search(r"\bHits\s+([\d,]+)", text)
print(m.group(1).replace(",", "") if m else "none")
EOF
)
  [ "$hits" = "$lines" ] || fail "xvltx ($n threads) counted $hits hits of $lines lines"
}

run_xvltx threads "$threads"
t_wall=$wall t_cpu=$cpu t_rss=$rss
run_xvltx one 1
o_wall=$wall o_cpu=$cpu o_rss=$rss
/usr/bin/python3 "$top/bench/same_reports.py" "$work/out-threads" "$work/out-one" > "$work/report-diff.txt" ||
  { head "$work/report-diff.txt"; fail "the $threads-thread report differs from the one-thread report"; }

a_wall="" a_cpu="" a_rss=""
if command -v analog > /dev/null; then
  rm -f "$work/analog.html"
  if measure analog analog -G "+O$work/analog.html" "$log"; then
    a_wall=$wall a_cpu=$cpu a_rss=$rss
  else
    echo "analog failed (figures left out):"; tail -5 "$work/run-analog.txt"
  fi
else
  echo "analog is not installed (apt-get install analog): no side-by-side figures"
fi

mib() { awk -v k="$1" 'BEGIN{printf "%.0f", k/1024}'; }
rate() { awk -v n="$lines" -v s="$1" 'BEGIN{ if (s > 0) printf "%.0f", n/s; else print "n/a" }'; }
echo
echo "log: $lines combined lines ($(($(stat -c %s "$log") / 1048576)) MiB); $cores cores"
printf "%-24s %10s %10s %10s %14s\n" "run" "wall s" "cpu s" "peak MiB" "lines/s"
printf "%-24s %10s %10s %10s %14s\n" "xvltx, $threads threads" "$t_wall" "$t_cpu" "$(mib "$t_rss")" "$(rate "$t_wall")"
printf "%-24s %10s %10s %10s %14s\n" "xvltx, 1 thread" "$o_wall" "$o_cpu" "$(mib "$o_rss")" "$(rate "$o_wall")"
if [ -n "$a_wall" ]; then
  printf "%-24s %10s %10s %10s %14s\n" "analog" "$a_wall" "$a_cpu" "$(mib "$a_rss")" "$(rate "$a_wall")"
  awk -v tw="$t_wall" -v ow="$o_wall" -v aw="$a_wall" -v tr="$t_rss" -v or="$o_rss" -v ar="$a_rss" 'BEGIN{
    if (aw > 0) printf "wall ratio xvltx/analog:   %.2f (%d threads)   %.2f (1 thread)\n", tw/aw, '"$threads"', ow/aw;
    if (ar > 0) printf "memory ratio xvltx/analog: %.2f (%d threads)   %.2f (1 thread)\n", tr/ar, '"$threads"', or/ar }'
fi
echo "reports of the $threads-thread and the one-thread run: identical"
