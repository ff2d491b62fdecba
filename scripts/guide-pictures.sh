#!/usr/bin/env bash
# Remakes the figures and pictures of docs/guide.md by running every command the guide shows:
# the headless scripts in examples/guide/, the sweeps, and the window replaying scripts under
# Xvfb. The figures (tables) are written into the guide between their markers; with --check
# the run fails when that changed the guide, so a guide that no longer tells what the program
# does cannot go unnoticed.
# Usage: bash scripts/guide-pictures.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
command -v python3 >/dev/null || { apt-get update -qq && apt-get install -y -qq python3 >/dev/null; }
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)" --target moveplate moveplate-headless moveplate-sweep moveplate-plot \
  moveplate_python moveplate_python_cpu >/dev/null
bin=$root/build/release/src/app
export PATH="$bin:$PATH"
work=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p docs/guide

# The headless runs the guide shows (they write their CSV files into the working folder).
cd "$work"
moveplate-headless "$root/examples/guide/settle.script" >/dev/null
moveplate-headless "$root/examples/guide/stir.script" >/dev/null
moveplate-headless "$root/examples/guide/lone-red.script" >lone-red.jsonl
moveplate-headless "$root/examples/guide/blue-30.script" >blue-30.json
moveplate-headless "$root/examples/guide/blue-80.script" >blue-80.json
moveplate-headless "$root/examples/guide/rules.script" >rules.jsonl
moveplate-headless "$root/examples/guide/nearest.script" >nearest.json
moveplate-headless "$root/examples/guide/attach-slider.script" >attach-slider.jsonl
moveplate-headless "$root/examples/guide/cells.script" >cells.jsonl
moveplate-headless --help >help.txt
# The default world over 20 replicates, a row every 500 ticks.
moveplate-sweep "$root/examples/guide/settle-replicates.script" --seeds 20 --every 500 --out replicates.csv 2>/dev/null
# How many draws of the generator a run of the default world takes: its state before and after.
printf 'seed %s\nclick Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\nstep 1000\ndump\nstep 4000\ndump\n' \
  "$(python3 -c 'print(0x9E3779B9)')" | moveplate-headless >draws.jsonl
# The sweep the guide shows, with its two plots.
moveplate-sweep "$root/examples/blue-distance.script" --vary D=10:120:10 --seeds 4 --out blue.csv \
  --plot D:Clusters "$root/docs/guide/sweep-clusters.png" 2>/dev/null
moveplate-sweep "$root/examples/blue-distance.script" --vary D=10:120:10 --seeds 4 --out blue-again.csv \
  --plot D:LargestCluster "$root/docs/guide/sweep-largest.png" 2>/dev/null
cmp -s blue.csv blue-again.csv || { echo "the same sweep gave two tables" >&2; exit 1; }
# The same sweep as the shards a Slurm job array runs, merged: the batch script as written,
# each task's command run here one after the other.
mkdir -p sweeps
moveplate-sweep "$root/examples/blue-distance.script" --vary D=10:120:10 --seeds 4 --slurm-tasks 4 \
  --slurm-script "$work/sweeps/blue.sh" --out "$work/sweeps/blue.csv" >slurm-written.txt
for k in 0 1 2 3; do
  SLURM_ARRAY_TASK_ID=$k SLURM_CPUS_PER_TASK=2 bash "$work/sweeps/blue.sh" 2>/dev/null
done
moveplate-sweep "$root/examples/blue-distance.script" --vary D=10:120:10 --seeds 4 \
  --merge "$work"/sweeps/blue.csv.shard-*-of-4.csv --out "$work/sweeps/blue.csv"
cmp -s "$work/sweeps/blue.csv" blue.csv && echo same >shards-equal.txt || echo different >shards-equal.txt
sed -e "s|$work/sweeps|/shared/sweeps|g" -e "s|$bin|/usr/bin|g" -e "s|$root|/opt/moveplate|g" "$work/sweeps/blue.sh" >slurm-script.txt
# The same question over time: a row every 50 ticks, until the runs settle.
moveplate-sweep "$root/examples/blue-distance.script" --vary D=30,80 --seeds 4 --every 50 --out blue-time.csv \
  --plot Ticks:Clusters "$root/docs/guide/sweep-clusters-time.png" 2>/dev/null
cp "$root/docs/guide/sweep-clusters.png" "$root/docs/sweep-clusters.png"
# The worked question in Python, with Debian's interpreter: its sweep must be the program's.
PYTHONPATH=$root/build/release/python /usr/bin/python3 "$root/examples/python/clusters.py" \
  "$root/docs/guide/python-clusters.png" blue-python.csv >python-clusters.txt
/usr/bin/python3 -c 'import pandas, sys; pandas.testing.assert_frame_equal(*map(pandas.read_csv, sys.argv[1:]))' \
  blue.csv blue-python.csv || { echo "the Python sweep and moveplate-sweep gave two tables" >&2; exit 1; }
python3 "$root/scripts/guide_figures.py" "$work" "$root/docs/guide.md"

# The windows, replaying scripts under Xvfb: the default world, and blue distance 80.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
shoot() { # SCRIPT PICTURE: replays SCRIPT with the observer open, then takes both windows
  moveplate --observer --replay "$1" >replay.out 2>/dev/null &
  app=$!
  for _ in $(seq 600); do [ -s replay.out ] && break; sleep 0.1; done
  sleep 1.5 # the observer's plots and readouts catch up
  local wid owid mx my
  wid=$(xdotool search --onlyvisible --name '^MovePlate$' | head -1)
  owid=$(xdotool search --onlyvisible --name '^MovePlate Observer$' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  mx=$X my=$Y
  eval "$(xdotool getwindowgeometry --shell "$owid")"
  import -window root -crop "$((X + WIDTH - mx))x$((HEIGHT > 655 ? HEIGHT : 655))+${mx}+${my}" +repage "$2"
  kill "$app"
  wait "$app" || true
  app=
  rm -f replay.out
}
shoot "$root/examples/guide/window.script" "$root/docs/guide/window.png"
shoot "$root/examples/guide/window-blue-80.script" "$root/docs/guide/observer-blue-80.png"
# The web page, in Debian's Chromium.
cd "$root"
bash scripts/web.sh >/dev/null
. scripts/web-serve.sh
app=$web_server
node scripts/page-picture.js "$web_url" docs/guide/page.png
kill "$app"
app=
echo "remade docs/guide/*.png and the figures of docs/guide.md"

cd "$root"
if [ "${1:-}" = --check ] && ! git diff --quiet -- docs/guide.md; then
  git --no-pager diff -- docs/guide.md >&2
  echo "docs/guide.md no longer tells what the program gives: the figures above changed" >&2
  exit 1
fi
