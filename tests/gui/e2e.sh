#!/usr/bin/env bash
# End to end in a real X server: start the window, create the three default batches,
# check that the plate shows discs of the three colours and that they move, pause and
# check the window turns red, then close it and check a clean exit.
set -euo pipefail
bin=$1
work=${E2E_KEEP:-$(mktemp -d)}
display=:$((90 + RANDOM % 100))
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "${E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$bin" 2>"$work/stderr" &
app=$!
wid=$(timeout 20 xdotool search --sync --name '^MovePlate$' | head -1) || fail "no window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"

# Client-area point of a control, from the layout (left, top, width, height).
click() { xdotool mousemove $((X + $1 + $3 / 2)) $((Y + $2 + $4 / 2)) click 1; sleep 0.3; }
plate() { import -window root -crop 769x456+$((X + 14))+$((Y + 11)) +repage "$1"; }
count() { convert "$1" -format %c histogram:info:- | grep -ic "$2" || true; }

click 152 481 68 16   # Create Reds
click 152 512 68 15   # Create Blues
click 152 529 68 15   # Create Yellows
plate "$work/a.png"
# The world settles within a second; the mouse, with the largest radius, stirs it again.
click 504 481 97 15   # MausRadius slider: focus it, then to its end
xdotool key End
sleep 0.2
xdotool mousemove $((X + 14 + 384)) $((Y + 11 + 228))
sleep 0.2
xdotool mousemove $((X + 14 + 300)) $((Y + 11 + 200))
sleep 0.3
plate "$work/b.png"
for colour in '#FF0000' '#0000FF' '#FFFF00'; do
  [ "$(count "$work/a.png" "$colour")" -gt 0 ] || fail "no $colour disc on the plate"
done
# compare exits 1 when the pictures differ.
if compare -metric AE "$work/a.png" "$work/b.png" null: 2>/dev/null; then fail "the discs do not move"; fi

click 718 479 68 18   # Pause
import -window root -crop 1x1+$((X + 790))+$((Y + 640)) +repage "$work/bg.png"
[ "$(convert "$work/bg.png" -format '%[hex:p{0,0}]' info:)" = FF0000 ] || fail "the paused window is not red"

kill -TERM "$app"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || { cat "$work/stderr"; fail "exit status $status"; }
echo "1 passed, 0 failed"
