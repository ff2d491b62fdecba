#!/usr/bin/env bash
# Takes docs/screenshot.png: the window under Xvfb with the default batches, the cell
# field and the range rings of the blue agents shown, and docs/observer.png: the same with the
# observer beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)" --target moveplate
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
build/release/src/app/moveplate --observer &
app=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^MovePlate$' | head -1)
owid=$(timeout 20 xdotool search --sync --onlyvisible --name '^MovePlate Observer$' | head -1)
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
sleep 2 # the observer's plots gather a few seconds
mx=$X my=$Y
eval "$(xdotool getwindowgeometry --shell "$owid")"
import -window root -crop "$((X + WIDTH - mx))x$((HEIGHT > 655 ? HEIGHT : 655))+${mx}+${my}" +repage docs/observer.png
echo "wrote docs/screenshot.png and docs/observer.png"
