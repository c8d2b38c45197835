#!/usr/bin/env bash
# Runs every fuzz target of a libFuzzer build for a number of seconds each,
# a few at a time, from its corpus in tests/fuzz/corpus/. New inputs go to
# <build>/corpus/<target>/ (never into the source tree), what a target finds
# (crash, sanitizer report, leak, slow input) to <build>/findings/, its
# output to <build>/fuzz-logs/. Exit status 1 when anything was found.
#
#   scripts/fuzz.sh <build folder> [seconds per target] [targets at a time]
set -uo pipefail
build=${1:?build folder}
seconds=${2:-180}
jobs=${3:-4}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
mkdir -p "$build/findings" "$build/fuzz-logs"
rm -f "$build/findings/"*

run_target() {
  local binary=$1 name
  name=$(basename "$binary")
  name=${name#fuzz_}
  mkdir -p "$build/corpus/$name"
  # Log lines up to past the reader's limit; the databases keep the size of
  # their seeds.
  local limit=()
  case $name in *database) ;; *) limit=(-max_len=12288) ;; esac
  VLTXHOME="$source_dir/home/" \
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "${limit[@]}" \
      -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
      "$build/corpus/$name" "$source_dir/tests/fuzz/corpus/$name" >"$build/fuzz-logs/$name.log" 2>&1
  local rc=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$name.log" | grep -o '[0-9]*$')
  if [ "$rc" -eq 0 ]; then
    echo "fuzz $name: ${runs:-?} inputs, nothing found"
  else
    echo "fuzz $name: FOUND a fault (exit $rc), see $build/fuzz-logs/$name.log"
  fi
}
export -f run_target
export build seconds source_dir

targets=("$build"/tests/fuzz/fuzz_*)
if [ ! -x "${targets[0]}" ]; then
  echo "no fuzz targets in $build/tests/fuzz" >&2
  exit 2
fi
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {}
if compgen -G "$build/findings/*" >/dev/null; then
  echo "findings:"
  ls -1 "$build/findings"
  exit 1
fi
