#!/usr/bin/env bash
# The benchmark: three generated combined logs (1,000,000 lines each unless
# BENCH_LINES says otherwise) whose distinct names grow as on real sites:
#   low    about 1.4k URLs, 600 agents, 70k hosts
#   real   about 10k URLs, 10k agents, 70k hosts
#   names  URLs and referrers growing with the log (190k URLs), 15 agents
# (BENCH_LOGS picks some of them, e.g. BENCH_LOGS="low real"). Each is
# analysed with the default settings, HTML report and graphs included; once
# with the threads the machine has, once with one thread, and by analog
# (when installed) with every report on and with its own defaults. Then the
# micro-benchmarks (BENCH_MICRO=0 leaves them out).
#
# It fails (exit status 1) when an xvltx run is wrong: a failed run, no
# report, a hit count other than the log's line count, or a report set of
# the threaded run that differs from the one-thread run by a single byte.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
lines=${BENCH_LINES:-1000000}
logs=${BENCH_LOGS:-low real names}
work="$build/bench-run"
mkdir -p "$work"

cores=$(nproc)
threads=${XVLTX_THREADS:-$cores}
export VLTXHOME="$top/home/"
cd "$work"

fail() { echo "BENCH FAILED: $*" >&2; exit 1; }

# The log's name carries the generator's checksum: a changed generator
# makes a new log.
sum=$(md5sum "$top/bench/genlog.py" | cut -c1-8)
logfile() { echo "$work/bench-$1-$lines-$sum.log"; }
for p in $logs; do
  log=$(logfile "$p")
  if [ ! -s "$log" ]; then
    echo "generating $lines lines ($p) into $log ..."
    rm -f "$work"/bench-"$p"-*.log
    /usr/bin/python3 "$top/bench/genlog.py" --lines "$lines" --seed 2026 --profile "$p" > "$log.tmp"
    mv "$log.tmp" "$log"
  fi
done

if [ "${BENCH_MICRO:-1}" != 0 ]; then
  for b in "$build"/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2
  done
fi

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

# One xvltx run of a log into out-<name>/, checked.
run_xvltx() {
  local name=$1 n=$2 log=$3
  rm -rf "$work/out-$name" && mkdir -p "$work/out-$name"
  XVLTX_THREADS=$n measure "$name" "$build/xvltx" "$log" -o "$work/out-$name/index.html" ||
    { tail -20 "$work/run-$name.txt"; fail "xvltx ($n threads) exited with an error on $log"; }
  [ -s "$work/out-$name/index.html" ] || fail "xvltx ($n threads) wrote no report of $log"
  local hits
  hits=$(/usr/bin/python3 - "$work/out-$name/index.html" <<'EOF'
import re, sys
text = re.sub(r"<[^>]+>", " ", open(sys.argv[1], encoding="latin-1").read())
m = re.search(r"\bHits\s+([\d,]+)", text)
print(m.group(1).replace(",", "") if m else "none")
EOF
)
  [ "$hits" = "$lines" ] || fail "xvltx ($n threads) counted $hits hits of $lines lines in $log"
}

# One analog run; sets a_wall/a_cpu/a_rss (left empty when it fails).
run_analog() {
  local name=$1; shift
  a_wall="" a_cpu="" a_rss=""
  rm -f "$work/$name.html"
  if measure "$name" analog -G "+O$work/$name.html" "$@"; then
    a_wall=$wall a_cpu=$cpu a_rss=$rss
  else
    echo "analog failed (figures left out):"; tail -5 "$work/run-$name.txt"
  fi
}

mib() { awk -v k="$1" 'BEGIN{printf "%.0f", k/1024}'; }
rate() { awk -v n="$lines" -v s="$1" 'BEGIN{ if (s > 0) printf "%.0f", n/s; else print "n/a" }'; }
row() { printf "%-28s %8s %8s %9s %11s\n" "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "n/a" }'; }

have_analog=1
command -v analog > /dev/null ||
  { have_analog=0; echo "analog is not installed (apt-get install analog): no side-by-side figures"; }

summary=()
for p in $logs; do
  log=$(logfile "$p")
  run_xvltx "threads-$p" "$threads" "$log"
  t_wall=$wall t_cpu=$cpu t_rss=$rss
  run_xvltx "one-$p" 1 "$log"
  o_wall=$wall o_cpu=$cpu o_rss=$rss
  /usr/bin/python3 "$top/bench/same_reports.py" "$work/out-threads-$p" "$work/out-one-$p" > "$work/report-diff-$p.txt" ||
    { head "$work/report-diff-$p.txt"; fail "the $threads-thread report of the $p log differs from the one-thread report"; }

  echo
  echo "log $p: $lines combined lines ($(($(stat -c %s "$log") / 1048576)) MiB); $cores cores"
  row "run" "wall s" "cpu s" "peak MiB" "lines/s"
  row "xvltx, $threads threads" "$t_wall" "$t_cpu" "$(mib "$t_rss")" "$(rate "$t_wall")"
  row "xvltx, 1 thread" "$o_wall" "$o_cpu" "$(mib "$o_rss")" "$(rate "$o_wall")"
  if [ "$have_analog" = 1 ]; then
    for mode in all defaults; do
      if [ "$mode" = all ]; then run_analog "analog-$mode-$p" +A "$log"; else run_analog "analog-$mode-$p" "$log"; fi
      [ -n "$a_wall" ] || continue
      row "analog, $mode" "$a_wall" "$a_cpu" "$(mib "$a_rss")" "$(rate "$a_wall")"
      line=$(printf "%-6s vs analog %-9s wall %s (%d threads) %s (1 thread)   memory %s (%d threads) %s (1 thread)" \
        "$p" "$mode:" "$(ratio "$t_wall" "$a_wall")" "$threads" "$(ratio "$o_wall" "$a_wall")" \
        "$(ratio "$t_rss" "$a_rss")" "$threads" "$(ratio "$o_rss" "$a_rss")")
      summary+=("$line")
    done
  fi
  echo "reports of the $threads-thread and the one-thread run: identical"
done

if [ ${#summary[@]} -gt 0 ]; then
  echo
  echo "ratios xvltx/analog:"
  printf '%s\n' "${summary[@]}"
fi
