#!/usr/bin/env bash
# The default world as sweeps run it (the three default batches, field off): the instructions
# of a headless tick on one worker, counted by callgrind over ticks 2 to 1,001 (a count that
# repeats, unlike a time), and the wall time of a 200-run sweep of it for 5,000 ticks on all cores.
# Usage: bash bench/small-world.sh [BUILD]   (build/release by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
command -v valgrind >/dev/null || { apt-get update -qq && apt-get install -y -qq valgrind >/dev/null; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
world=$'click Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\n'
count() { # instructions of the runner for a script of the default world and `step $1`
  printf '%sstep %s\n' "$world" "$1" >"$work/step-$1.script"
  OMP_NUM_THREADS=1 valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-$1.out" \
    "$build/src/app/moveplate-headless" "$work/step-$1.script" >/dev/null 2>"$work/callgrind-$1.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind-$1.log"
}
one=$(count 1)
many=$(count 1001)
echo "default world: $(((many - one) / 1000)) instructions a tick (callgrind, ticks 2 to 1,001)"
printf '%sstep 5000\n' "$world" >"$work/sweep.script"
start=$(date +%s.%N)
"$build/src/app/moveplate-sweep" "$work/sweep.script" --seeds 200 --out "$work/sweep.csv" 2>/dev/null
end=$(date +%s.%N)
echo "default world: 200-run sweep of 5,000 ticks on $(nproc) cores: $(python3 -c "print('%.2f' % ($end - $start))") s"
