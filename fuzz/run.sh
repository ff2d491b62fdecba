#!/usr/bin/env bash
# Builds the fuzzers with clang and runs one or both for a while.
# Usage: bash fuzz/run.sh [strtoint|script|paths|snapshot|all] [SECONDS]   (all, 60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
which=${1:-all}
seconds=${2:-60}
CXX=clang++-14 cmake -S fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target StrToIntFuzz ScriptFuzz PathsFuzz SnapshotFuzz >/dev/null
run() {
  local bin=$1 corpus=$2 work
  shift 2
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$corpus/." "$work/"
  echo "== $bin for ${seconds}s"
  # The fuzzer's own status decides (pipefail); the filter never fails the pipeline.
  local status=0
  "build/fuzz/$bin" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 "$@" \
    -artifact_prefix="build/fuzz/$bin-" "$work" 2>&1 |
    { grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)' || true; } ||
    status=$?
  rm -rf "$work"
  return "$status"
}
status=0
if [ "$which" = all ] || [ "$which" = strtoint ]; then run StrToIntFuzz strtoint || status=1; fi
# These two reuse one world, whose storage grows and is kept from input to input: leaks are
# looked for when the fuzzer stops, not after each input.
if [ "$which" = all ] || [ "$which" = script ]; then run ScriptFuzz script -detect_leaks=0 || status=1; fi
if [ "$which" = all ] || [ "$which" = paths ]; then run PathsFuzz paths -detect_leaks=0 || status=1; fi
if [ "$which" = all ] || [ "$which" = snapshot ]; then run SnapshotFuzz snapshot -detect_leaks=0 || status=1; fi
exit $status
