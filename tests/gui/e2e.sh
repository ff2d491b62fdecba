#!/usr/bin/env bash
# End to end in a real X server: start the window, read its panel's captions, create the three default batches,
# check that the plate shows discs of the three colours and that they move, pause and
# check the window turns red, then close it and check a clean exit. Then the observer and
# its keys: snapshots saved through the dialog continue exactly in the headless runner, and a
# snapshot on the command line opens its world; a recorded session replays headless to the
# world it left. Last, under a window manager (openbox), the outer size, frame included, is
# the layout's.
# Usage: e2e.sh PATH/TO/moveplate PATH/TO/moveplate-headless
set -euo pipefail
bin=$1
headless=${2:-}
work=${E2E_KEEP:-$(mktemp -d)}
display=:$((90 + RANDOM % 100))
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "${E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$bin" 2>"$work/stderr" &
app=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^MovePlate$' | head -1) || fail "no window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"

# Client-area point of a control, from the layout (left, top, width, height).
click() { xdotool mousemove $((X + $1 + $3 / 2)) $((Y + $2 + $4 / 2)) click 1; sleep 0.3; }
plate() { import -window root -crop 769x456+$((X + 14))+$((Y + 11)) +repage "$1"; }
count() { convert "$1" -format %c histogram:info:- | grep -ic "$2" || true; }

# The panel as a person reads it: each caption, cut from a screenshot and read by OCR, stands
# whole and apart from its neighbours, but for the two that do not fit the layout even in its
# own font (Tahoma): "Verbindungslinien" is cut by its box, and the colon of "Anzahl
# Knotenpunkte:" lies under the count beside it. Rows: the caption's box in the client area
# (inside a button's border, after a check box's box), whether it is white on black, and what
# reads there.
import -window root "$work/panel.png"
while IFS='|' read -r box light expected; do
  read -r left top width height <<<"$box"
  convert "$work/panel.png" -crop "${width}x${height}+$((X + left))+$((Y + top))" +repage -colorspace gray \
    $([ "$light" = white ] && echo -negate) -filter Lanczos -resize 400% -bordercolor white -border 20 "$work/caption.png"
  read_text=$(tesseract "$work/caption.png" - --psm 7 2>/dev/null | tr -d '\n')
  [ "${read_text// /}" = "${expected// /}" ] || fail "the panel shows '$read_text' where '$expected' stands"
done <<'ROWS'
6 480 101 14|white|Anzahl Knotenpunkte
400 485 62 14|white|MausRadius:
381 504 81 14|white|Mindestabstand:
29 557 87 14|white|Anlager Dist. Rot:
26 575 90 14|white|Anlager Dist. Blau:
25 593 92 14|white|Anlager Dist. Gelb:
369 557 74 14|white|RepelDist. Rot:
366 575 77 14|white|RepelDist. Blau:
365 593 79 14|white|RepelDist. Gelb:
607 557 76 14|white|Bindungen Rot:
604 575 80 14|white|Bindungen Blau:
603 593 82 14|white|Bindungen Gelb:
19 504 84 17|white|Zellen markieren
19 522 84 17|white|Verbindungslinie
275 555 36 17|white|show
275 573 36 17|white|show
275 591 36 17|white|show
154 483 64 12|black|Create Reds
154 514 64 11|black|Create Blues
154 531 64 11|black|Create Yellows
720 481 64 14|black|Pause
720 507 63 12|black|Attract/Repel
720 530 64 12|black|Delete 100 Pts
ROWS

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
passed=1

stop() {
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || { cat "$work/stderr"; fail "exit status $status"; }
}
# Saves a snapshot with Ctrl+S, typing the full path into the dialog.
save() {
  xdotool key ctrl+s
  sleep 1
  [ -n "${E2E_KEEP:-}" ] && import -window root "$1.dialog.png"
  xdotool type --delay 20 "$1"
  xdotool key Return
  for _ in $(seq 50); do [ -s "$1" ] && break; sleep 0.1; done
  [ -s "$1" ] || fail "no snapshot $1"
  sleep 0.3
}

if [ -n "$headless" ]; then
  # Two windows; a paused world saved, three F6, saved again: the headless runner, loading
  # the first and stepping three ticks, gives the second exactly.
  "$bin" --observer 2>"$work/stderr" &
  app=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^MovePlate$' | head -1) || fail "no main window"
  timeout 20 xdotool search --sync --name '^MovePlate Observer$' >/dev/null || fail "no observer"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  click 152 481 68 16 # Create Reds
  click 152 512 68 15 # Create Blues
  sleep 0.5
  click 718 479 68 18 # Pause
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  save "$work/first.snap"
  for _ in 1 2 3; do xdotool key F6; sleep 0.2; done
  save "$work/second.snap"
  stop
  printf 'load %s\nstep 3\ndump cells\n' "$work/first.snap" | "$headless" >"$work/stepped.json"
  printf 'load %s\ndump cells\n' "$work/second.snap" | "$headless" >"$work/second.json"
  cmp -s "$work/stepped.json" "$work/second.json" || fail "three F6 differ from three headless steps"
  grep -q '"Paused":1' "$work/second.json" || fail "the saved world is not paused"
  passed=$((passed + 1))

  # The snapshot on the command line: the paused world, in the red window.
  "$bin" "$work/second.snap" 2>"$work/stderr" &
  app=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^MovePlate$' | head -1) || fail "no window for the snapshot"
  sleep 0.8
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  import -window root -crop 1x1+$((X + 790))+$((Y + 640)) +repage "$work/bg2.png"
  [ "$(convert "$work/bg2.png" -format '%[hex:p{0,0}]' info:)" = FF0000 ] || fail "the snapshot's window is not red"
  plate "$work/c.png"
  [ "$(count "$work/c.png" '#FF0000')" -gt 0 ] || fail "the snapshot's plate shows no red disc"
  stop
  passed=$((passed + 1))
fi

if [ -n "$headless" ]; then
  # A recorded session: clicks, a slider by keys, pointer moves and a plate click, pause,
  # F6, then Ctrl+S. The headless runner, replaying the script, dumps the saved world.
  "$bin" --record-actions "$work/session.script" 2>"$work/stderr" &
  app=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^MovePlate$' | head -1) || fail "no window to record"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  click 152 481 68 16 # Create Reds
  click 152 529 68 15 # Create Yellows
  click 504 481 97 15 # MausRadius: focus, then up by keys
  xdotool key Right Right Right End
  sleep 0.3
  for x in 100 200 300; do xdotool mousemove $((X + 14 + x)) $((Y + 11 + 150)); sleep 0.2; done
  xdotool click 1
  sleep 0.3
  click 718 479 68 18 # Pause
  xdotool key F6 F6
  save "$work/recorded.snap"
  stop
  grep -q '^plateclick$' "$work/session.script" || fail "no plate click recorded: $(cat "$work/session.script")"
  "$headless" "$work/session.script" >/dev/null || fail "the recording does not replay"
  printf 'dump cells\n' >>"$work/session.script"
  "$headless" "$work/session.script" | tail -1 >"$work/replayed.json"
  printf 'load %s\ndump cells\n' "$work/recorded.snap" | "$headless" >"$work/recorded.json"
  cmp -s "$work/replayed.json" "$work/recorded.json" || fail "the replayed world differs from the saved one"
  passed=$((passed + 1))
fi

# Under a window manager the outer size, frame included, is 800 x 655.
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  "$bin" 2>"$work/stderr" &
  app=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^MovePlate$' | head -1) || fail "no window under openbox"
  extents=
  for _ in $(seq 50); do
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | grep '=' | sed 's/.*= //; s/,//g') || true
    [ -n "$extents" ] && break
    sleep 0.1
  done
  [ -n "$extents" ] || fail "openbox reports no frame"
  sleep 1 # the window follows the frame once it is known
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  read -r left right top bottom <<<"$extents"
  outer="$((WIDTH + left + right))x$((HEIGHT + top + bottom))"
  [ "$outer" = 800x655 ] || fail "outer size $outer (client ${WIDTH}x$HEIGHT, frame $extents)"
  stop
  passed=$((passed + 1))
fi
echo "$passed passed, 0 failed"
