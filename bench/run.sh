#!/usr/bin/env bash
# The benchmark: generated combined logs whose distinct names grow as on
# real sites:
#   ips    the traffic of real, every host an IPv4 address (lookups off)
#   low    about 1.4k URLs, 600 agents, 70k hosts per 1M lines
#   real   about 10k URLs, 10k agents, 70k hosts per 1M lines
#   names  URLs and referrers growing with the log (190k URLs), 15 agents
#   plain  a small site's ordinary traffic: about 1.4k URLs, 600 agents,
#          a few hundred referrers, no query strings or search phrases,
#          IPv4 hosts (some 71k over 2M lines)
# each at 1,000,000 and 2,000,000 lines, names at the first length only
# (BENCH_LINES gives other lengths, e.g. BENCH_LINES=200000; BENCH_LOGS
# picks some of the logs, e.g. BENCH_LOGS="ips real"). Each is analysed with
# the default settings, HTML report and graphs included; once with the
# threads the machine has, once with one thread, and by analog (when
# installed) twice: with every report on (+A), and with every report at
# floor 1 in computer output (ALL ON, HOSTFLOOR 1r, REQFLOOR 1r, DNS NONE,
# OUTPUT COMPUTER), which lists every host and URL as xvltx does. The xvltx runs
# print where their time went (XVLTX_PHASES). Then the micro-benchmarks
# (BENCH_MICRO=0 leaves them out). The threaded run and both analog runs
# take turns BENCH_REPEATS times (2 by default) and each side's fastest run
# counts. The end of the output repeats the
# figures as the rows of the README's tables.
#
# It fails (exit status 1) when an xvltx run is wrong: a failed run, no
# report, a hit count other than the log's line count, or a report set of
# the threaded run that differs from the one-thread run by a single byte.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
lengths=${BENCH_LINES:-1000000 2000000}
logs=${BENCH_LOGS:-ips low real names plain}
work="$build/bench-run"
mkdir -p "$work"

repeats=${BENCH_REPEATS:-2}
cores=$(nproc)
threads=${XVLTX_THREADS:-$cores}
export VLTXHOME="$top/home/"
cd "$work"

fail() { echo "BENCH FAILED: $*" >&2; exit 1; }

# The runs: profile:lines, names at the first length only.
runs=()
for p in $logs; do
  for n in $lengths; do
    runs+=("$p:$n")
    [ "$p" = names ] && break
  done
done

# The log's name carries the generator's checksum: a changed generator
# makes a new log. Missing logs are made side by side.
sum=$(md5sum "$top/bench/genlog.py" | cut -c1-8)
logfile() { echo "$work/bench-$1-$2-$sum.log"; }
pids=()
for r in "${runs[@]}"; do
  p=${r%%:*} n=${r##*:}
  log=$(logfile "$p" "$n")
  [ -s "$log" ] && continue
  echo "generating $n lines ($p) into $log ..."
  rm -f "$work"/bench-"$p"-"$n"-*.log
  { /usr/bin/python3 "$top/bench/genlog.py" --lines "$n" --seed 2026 --profile "$p" > "$log.tmp" &&
      mv "$log.tmp" "$log"; } &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "the log generator failed"; done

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
  XVLTX_PHASES=1 XVLTX_THREADS=$n measure "$name" "$build/xvltx" "$log" -o "$work/out-$name/index.html" ||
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

# The two analog settings: every report on, and every report at floor 1 in
# computer output.
analog_args() {
  case $1 in
    all) echo "+A" ;;
    floor1) printf '%s\n' "+CALL ON" "+CHOSTFLOOR 1r" "+CREQFLOOR 1r" "+CDNS NONE" "+COUTPUT COMPUTER" ;;
  esac
}

# One analog run of a setting (all, floor1); sets a_wall/a_cpu/a_rss (left
# empty when it fails).
run_analog() {
  local name=$1 mode=$2 log=$3
  local args=()
  mapfile -t args < <(analog_args "$mode")
  a_wall="" a_cpu="" a_rss=""
  rm -f "$work/$name.html"
  if measure "$name" analog -G "+O$work/$name.html" "${args[@]}" "$log"; then
    a_wall=$wall a_cpu=$cpu a_rss=$rss
  else
    echo "analog failed (figures left out):"; tail -5 "$work/run-$name.txt"
  fi
}

mib() { awk -v k="$1" 'BEGIN{printf "%.0f", k/1024}'; }
rate() { awk -v n="$lines" -v s="$1" 'BEGIN{ if (s > 0) printf "%.0f", n/s; else print "n/a" }'; }
row() { printf "%-28s %8s %8s %9s %11s\n" "$@"; }
faster() { awk -v a="$1" -v b="$2" 'BEGIN{ exit !(a < b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "n/a" }'; }

have_analog=1
command -v analog > /dev/null ||
  { have_analog=0; echo "analog is not installed (apt-get install analog): no side-by-side figures"; }

# The phase breakdown a run printed: "read prepare classify count reading
# post pages database run busiest peaks", CPU seconds of the first four,
# wall/CPU seconds of the others, the busiest thread of the reading and the
# peak MiB when the reading, post-calculation and the pages ended.
phases() {
  awk '/^phase +wall s/ { on = 1; next }
    /^where the bytes/ { threads = 0; next }
    threads && /^  .*\(/ { most = $NF; sub(/\)$/, "", most); who = $0; sub(/^ +/, "", who); sub(/ +[0-9.]+ +\(.*$/, "", who)
      if (most + 0 > top + 0) { top = most; busiest = who } }
    !on { next }
    { name = ""; n = 0
      for (i = 1; i <= NF; ++i) {
        if ($i ~ /^[0-9]+[.][0-9]+$/) num[++n] = $i
        else if (n == 0) name = name (name == "" ? "" : " ") $i
      }
      if (n == 0) next
      v[name] = n == 1 ? num[1] : num[1] "/" num[2]
      if (n >= 3) peak[name] = num[3]
    }
    name == "run" { on = 0; threads = 1; next }
    END { gsub(/ /, "_", busiest)
      printf "%s %s %s %s %s %s %s %s %s %s:%s %s/%s/%s\n", v["read and parse"], v["prepare"], v["classify"], v["count"],
      v["reading, the four above"], v["post-calculation"], v["pages and graphs"], v["database"], v["run"], busiest, top,
      peak["reading, the four above"], peak["post-calculation"], peak["pages and graphs"] }' "$1"
}
phase_row() { printf "%-22s %8s %8s %8s %8s %11s %11s %11s %9s %11s  %-24s %s\n" "$@"; }

summary=()
rows=() ratios=() phase_rows=()
for r in "${runs[@]}"; do
  p=${r%%:*} lines=${r##*:}
  log=$(logfile "$p" "$lines")
  tag="$p-$lines"
  # The threaded run and both analog runs take turns, $repeats times; each
  # keeps the figures of its fastest run (the machine's speed moves between
  # runs, and every side is timed alike).
  t_wall="" best_all="" best_floor1=""
  for ((i = 1; i <= repeats; i++)); do
    run_xvltx "threads-$tag" "$threads" "$log"
    if [ -z "$t_wall" ] || faster "$wall" "$t_wall"; then
      t_wall=$wall t_cpu=$cpu t_rss=$rss
      cp "$work/run-threads-$tag.txt" "$work/best-threads-$tag.txt"
    fi
    if [ "$have_analog" = 1 ]; then
      run_analog "analog-all-$tag" all "$log"
      if [ -n "$a_wall" ] && { [ -z "$best_all" ] || faster "$a_wall" "${best_all%% *}"; }; then
        best_all="$a_wall $a_cpu $a_rss"
      fi
      run_analog "analog-floor1-$tag" floor1 "$log"
      if [ -n "$a_wall" ] && { [ -z "$best_floor1" ] || faster "$a_wall" "${best_floor1%% *}"; }; then
        best_floor1="$a_wall $a_cpu $a_rss"
      fi
    fi
  done
  mv "$work/best-threads-$tag.txt" "$work/run-threads-$tag.txt"
  run_xvltx "one-$tag" 1 "$log"
  o_wall=$wall o_cpu=$cpu o_rss=$rss
  /usr/bin/python3 "$top/bench/same_reports.py" "$work/out-threads-$tag" "$work/out-one-$tag" > "$work/report-diff-$tag.txt" ||
    { head "$work/report-diff-$tag.txt"; fail "the $threads-thread report of the $p log ($lines lines) differs from the one-thread report"; }

  echo
  echo "log $p: $lines combined lines ($(($(stat -c %s "$log") / 1048576)) MiB); $cores cores"
  row "run" "wall s" "cpu s" "peak MiB" "lines/s"
  row "xvltx, $threads threads" "$t_wall" "$t_cpu" "$(mib "$t_rss")" "$(rate "$t_wall")"
  row "xvltx, 1 thread" "$o_wall" "$o_cpu" "$(mib "$o_rss")" "$(rate "$o_wall")"
  grouped=$(echo "$lines" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
  rows+=("| $p | $grouped | xvltx, $threads threads | $t_wall | $t_cpu | $(mib "$t_rss") |"
         "| $p | $grouped | xvltx, 1 thread | $o_wall | $o_cpu | $(mib "$o_rss") |")
  ratio_all="" ratio_floor1=""
  if [ "$have_analog" = 1 ]; then
    for mode in all floor1; do
      a_wall="" a_cpu="" a_rss=""
      best=$best_all
      [ "$mode" = floor1 ] && best=$best_floor1
      [ -n "$best" ] && read -r a_wall a_cpu a_rss <<< "$best"
      [ -n "$a_wall" ] || continue
      row "analog, $mode" "$a_wall" "$a_cpu" "$(mib "$a_rss")" "$(rate "$a_wall")"
      label="analog, every report (+A)"
      [ "$mode" = floor1 ] && label="analog, every report at floor 1"
      rows+=("| $p | $grouped | $label | $a_wall | $a_cpu | $(mib "$a_rss") |")
      line=$(printf "%-6s %8s vs analog %-7s wall %s (%d threads) %s (1 thread)   memory %s (%d threads) %s (1 thread)   CPU %s (1 thread)" \
        "$p" "$lines" "$mode:" "$(ratio "$t_wall" "$a_wall")" "$threads" "$(ratio "$o_wall" "$a_wall")" \
        "$(ratio "$t_rss" "$a_rss")" "$threads" "$(ratio "$o_rss" "$a_rss")" "$(ratio "$o_cpu" "$a_cpu")")
      summary+=("$line")
      cell="$(ratio "$t_wall" "$a_wall") $(ratio "$o_wall" "$a_wall") $(ratio "$t_rss" "$a_rss") $(ratio "$o_rss" "$a_rss") $(ratio "$o_cpu" "$a_cpu")"
      if [ "$mode" = all ]; then ratio_all=$cell; else ratio_floor1=$cell; fi
    done
    if [ -n "$ratio_all" ] && [ -n "$ratio_floor1" ]; then
      read -r a1 a2 a3 a4 a5 <<< "$ratio_all"
      read -r f1 f2 f3 f4 f5 <<< "$ratio_floor1"
      ratios+=("| $p | $grouped | $a1; $f1 | $a2; $f2 | $a3; $f3 | $a4; $f4 | $a5; $f5 |")
    fi
  fi
  echo "reports of the $threads-thread and the one-thread run: identical"
  echo "where the time went (CPU s; wall/CPU s of the reading and what follows it):"
  phase_row "run" "read" "prepare" "classify" "count" "reading" "post-calc" "pages" "database" "whole run" \
    "busiest thread (CPU s)" "peak MiB after the reading/post-calc/pages"
  for which in threads one; do
    read -r ph_read ph_prepare ph_classify ph_count ph_reading ph_post ph_pages ph_db ph_run ph_busiest ph_peaks \
      < <(phases "$work/run-$which-$tag.txt")
    ph_busiest=$(echo "$ph_busiest" | tr _ ' ' | sed 's/:/ /')
    label="xvltx, $threads threads"
    [ "$which" = one ] && label="xvltx, 1 thread"
    phase_row "$label" "$ph_read" "$ph_prepare" "$ph_classify" "$ph_count" "$ph_reading" "$ph_post" "$ph_pages" "$ph_db" \
      "$ph_run" "$ph_busiest" "$ph_peaks"
    phase_rows+=("| $p | $grouped | $label | $ph_read | $ph_prepare | $ph_classify | $ph_count | $ph_reading | $ph_post | $ph_pages | $ph_run | $ph_busiest | $ph_peaks |")
  done
done

if [ ${#summary[@]} -gt 0 ]; then
  echo
  echo "ratios xvltx/analog:"
  printf '%s\n' "${summary[@]}"
fi

echo
echo "README rows ($cores cores, $threads threads):"
echo
echo "| log | lines | run | wall s | CPU s | peak MiB |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
if [ ${#ratios[@]} -gt 0 ]; then
  echo
  echo "| ratio xvltx/analog (+A; floor 1) | lines | wall, $threads threads | wall, 1 thread | memory, $threads threads | memory, 1 thread | CPU, 1 thread |"
  echo "|---|---|---|---|---|---|---|"
  printf '%s\n' "${ratios[@]}"
fi
echo
echo "| log | lines | run | read and parse | prepare | classify | count | reading | post-calculation | pages and graphs | whole run | busiest thread of the reading | peak MiB after the reading, post-calculation, pages |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${phase_rows[@]}"
