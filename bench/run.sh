#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs them and prints the table: reference tick,
# fast tick and their ratio per population, the frame against a plain fill, memory per agent,
# the fast tick with one core kept busy against the same program on the free core (and with one
# or two busy at 2, 4, 8 and all cores), the default world's instructions a tick and a sweep of it, the
# web page's tick against the native one and its ticks a frame, measuring
# and keeping worlds, the dump and snapshot of the largest world the sliders reach, the memory's
# bandwidth and each stage of the tick against the least it must move, what the Python module's
# calls cost, and the window's own ticks per second; keeps the run's files in docs/measured/ and
# writes the measured figures of docs/performance.md from them.
# Usage: bash bench/run.sh [REPETITIONS]   (5 by default; min, median and max are shown)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
command -v python3 >/dev/null || { apt-get update -qq && apt-get install -y -qq python3 >/dev/null; }
reps=${1:-5}
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)" --target moveplate_bench moveplate_window_rate moveplate_python moveplate_python_cpu
out=build/release/bench/results.json
# Repetitions of the benchmarks are interleaved at random, so a slow phase of the machine
# falls on the reference and the fast tick alike.
build/release/bench/moveplate_bench --benchmark_filter=-LargestWorld \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=false \
  --benchmark_enable_random_interleaving=true \
  --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
# Peak memory per population, each in a fresh process.
mem=()
for n in 230 2000 10000 40000; do
  f=build/release/bench/memory-$n.json
  build/release/bench/moveplate_bench --benchmark_filter="^FastTick/$n/" --benchmark_min_time=0.01 \
    --benchmark_format=json >"$f"
  mem+=("$f")
done
# One core kept busy by another process: the fast tick as it runs, and the same program
# confined to the free core, runs interleaved.
cores=$(nproc)
if ((cores >= 2)); then
  taskset -c $((cores - 1)) sh -c 'while :; do :; done' &
  busy=$!
  trap 'kill $busy 2>/dev/null || true' EXIT
  free=0-$((cores - 2))
  for round in 1 2; do
    for kind in loaded confined; do
      f=build/release/bench/$kind-$round.json
      pin=()
      [ "$kind" = confined ] && pin=(taskset -c "$free")
      "${pin[@]}" build/release/bench/moveplate_bench --benchmark_filter='^FastTick/' --benchmark_repetitions=3 \
        --benchmark_format=json >"$f"
      mem+=("$f")
    done
  done
  kill $busy
fi
# Cores held by another process at 2, 4, 8 and all cores; and the default world as sweeps run it.
bash bench/busy-cores.sh build/release/bench/moveplate_bench | tee build/release/bench/busy-cores.txt
cmake --build build/release -j"$(nproc)" --target moveplate-headless moveplate-sweep
bash bench/small-world.sh build/release | tee build/release/bench/small-world.txt
# The web page's tick against the native runner's, in Debian's Chromium.
bash bench/web-speed.sh build/release "$reps" | tee build/release/bench/web-speed.txt
# The largest lists the sliders reach, once (minutes, some 5 GB).
f=build/release/bench/largest.json
build/release/bench/moveplate_bench --benchmark_filter='^LargestWorld' --benchmark_format=json >"$f"
mem+=("$f")
python3 bench/table.py "$out" "${mem[@]}"
# What the Python module costs over the runner, with Debian's interpreter.
PYTHONPATH=build/release/python /usr/bin/python3 bench/python_step.py "$reps"
# The main window's pace (offscreen), tick, picture and screen together.
ROUNDS="$reps" build/release/bench/moveplate_window_rate 2>/dev/null | tee build/release/bench/window-rate.txt
# The run's files are kept beside the document whose figures they give.
mkdir -p docs/measured
rm -f docs/measured/*
# The cores this run could use: under taskset fewer than the machine reports.
nproc >build/release/bench/cores.txt
cp build/release/bench/{results,largest,loaded-1,loaded-2,confined-1,confined-2}.json \
  build/release/bench/window-rate.txt build/release/bench/cores.txt build/release/bench/busy-cores.txt \
  build/release/bench/small-world.txt build/release/bench/web-speed.txt docs/measured/
python3 bench/figures.py docs/measured docs/performance.md
echo "wrote the figures of docs/performance.md from docs/measured/"
