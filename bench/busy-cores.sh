#!/usr/bin/env bash
# The fast tick at 10,000 and 40,000 agents with cores held by another process, against the same
# program confined to the free cores: for 2, 4 and 8 cores and all the machine's cores (those it
# has) with one busy, and from 8 cores also with two. Each pair of runs is interleaved three
# times; the table gives the medians' ratio (loaded ÷ confined).
# Usage: bash bench/busy-cores.sh [BENCH]   (build/release/bench/moveplate_bench by default)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/release/bench/moveplate_bench}
[ -x "$bench" ] || { cmake --preset release >/dev/null && cmake --build build/release -j"$(nproc)" --target moveplate_bench; }
all=$(nproc)
median() { # the medians of FastTick/10000 and /40000, in ms, on the cores given
  taskset -c "$1" "$bench" --benchmark_filter='^FastTick/(10000|40000)/' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/median/ { printf "%s ", $4 }'
}
configs=()
for cores in 2 4 8; do ((cores <= all)) && configs+=("$cores 1"); done
((all >= 8)) && configs+=("8 2")
((all != 2 && all != 4 && all != 8)) && configs+=("$all 1")
((all >= 8 && all != 8)) && configs+=("$all 2")
echo "cores busy   10,000: loaded confined ratio   40,000: loaded confined ratio"
for config in "${configs[@]}"; do
  read -r cores busy <<<"$config"
  last=$((cores - 1))
  holders=()
  for ((b = 0; b < busy; b++)); do
    taskset -c $((last - b)) sh -c 'while :; do :; done' &
    holders+=($!)
  done
  loaded=() confined=()
  for round in 1 2 3; do
    loaded+=("$(median 0-$last)")
    confined+=("$(median 0-$((last - busy)))")
  done
  kill "${holders[@]}"
  wait "${holders[@]}" 2>/dev/null || true
  printf '%s\n' "${loaded[@]}" >/tmp/moveplate-busy-loaded.$$
  printf '%s\n' "${confined[@]}" >/tmp/moveplate-busy-confined.$$
  python3 - "$cores" "$busy" /tmp/moveplate-busy-loaded.$$ /tmp/moveplate-busy-confined.$$ <<'EOF'
import statistics, sys
cores, busy, loaded, confined = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
rows = lambda f: [list(map(float, line.split())) for line in open(f) if line.strip()]
l, c = rows(loaded), rows(confined)
cells = []
for k in range(2):
    lm, cm = statistics.median(r[k] for r in l), statistics.median(r[k] for r in c)
    cells.append(f"{lm:8.2f} {cm:8.2f} {lm / cm:5.2f}")
print(f"{cores:>5} {busy:>4}   " + "   ".join(cells))
EOF
  rm -f /tmp/moveplate-busy-loaded.$$ /tmp/moveplate-busy-confined.$$
done
