#!/usr/bin/env bash
# Takes docs/screenshot.png: the window under Xvfb with the default batches, the cell
# field and the range rings of the blue agents shown.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)" --target moveplate
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
build/release/src/app/moveplate &
app=$!
wid=$(timeout 20 xdotool search --sync --name '^MovePlate$' | head -1)
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep 0.2; }
click 186 489   # Create Reds
click 186 519   # Create Blues
click 186 536   # Create Yellows
click 12 510    # Zellen markieren
click 268 579   # show (blue)
sleep 1
xdotool mousemove $((X + 900)) $((Y + 700))
sleep 0.3
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/screenshot.png
echo "wrote docs/screenshot.png"
