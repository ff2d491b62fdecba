#!/usr/bin/env bash
# Writes that fail — a full disk, a read-only file system, a folder the program may not
# write, a folder at the path, a missing folder, a FIFO or device — for every kind of file the programs write
# whole: the old file stays byte for byte (or there is none), no hidden file is left, the
# message names the system's reason, the status is 2. Then the files that grow: a recording
# and a sweep's table keep whole rows and whole runs on a disk that fills. Then saves killed
# with SIGKILL leave the old snapshot or the complete new one. Mounts small tmpfs file
# systems, so it needs root; it skips (status 77) otherwise.
# Usage: failing-writes.sh PATH/TO/moveplate-headless PATH/TO/moveplate-sweep
set -euo pipefail
headless=$(realpath "$1")
sweep=$(realpath "$2")
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root to mount test file systems"; exit 77; }
dir=$(mktemp -d)
chmod 755 "$dir"
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
mount_tmpfs() { # DIR SIZE
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2,mode=755" tmpfs "$1" || { echo "skipped: cannot mount a tmpfs here"; exit 77; }
  mounts+=("$1")
}
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$dir"
printf 'edit Edi_NrRed 5\nclick Button_Create\nidle 1\nsave %s/old.snap\n' "$dir" | "$headless" >/dev/null
cp old.snap old.other
big='edit Edi_NrRed 3000\nclick Button_Create\nidle 1\n'

# One line of a script for each kind of file written whole, PATH in place of the path.
declare -A kinds=(
  [snapshot]="${big}save PATH"
  [frame]="${big}frame PATH"
  [agents]="${big}export agents PATH"
)
# Each way to fail: it prepares $target (holding the old file unless the path cannot exist)
# and sets $runner (empty, or a command to run the program as another user) and $reason.
prepare() { # WAY KIND
  runner=()
  case $1 in
  full)
    mount_tmpfs "$dir/full-$2" 64k
    target=$dir/full-$2/file
    cp old.other "$target"
    dd if=/dev/zero of="$dir/full-$2/filler" bs=4k 2>/dev/null || true
    reason="No space left on device" ;;
  readonly)
    mount_tmpfs "$dir/ro-$2" 1m
    target=$dir/ro-$2/file
    cp old.other "$target"
    mount -o remount,ro "$dir/ro-$2"
    reason="Read-only file system" ;;
  denied)
    mkdir -p "$dir/denied-$2"
    target=$dir/denied-$2/file
    cp old.other "$target"
    runner=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    reason="Permission denied" ;;
  directory)
    target=$dir/dir-$2
    mkdir -p "$target"
    reason="Is a directory" ;;
  missing)
    target=$dir/missing-$2/file
    reason="No such file or directory" ;;
  esac
}
for kind in "${!kinds[@]}"; do
  for way in full readonly denied directory missing; do
    prepare "$way" "$kind"
    script=${kinds[$kind]//PATH/$target}
    set +e
    printf "$script\n" | "${runner[@]}" "$headless" >out 2>err
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "$kind, $way: status $status"
    grep -q "$reason" err || fail "$kind, $way: the message lacks '$reason': $(cat err)"
    if [ -f "$target" ]; then
      cmp -s "$target" old.other || fail "$kind, $way: the old file changed"
    elif [ "$way" != directory ] && [ "$way" != missing ]; then
      fail "$kind, $way: the old file is gone"
    fi
    [ "$way" = missing ] || ! ls -A "$(dirname "$target")" | grep -q '\.tmp-' || fail "$kind, $way: a hidden file was left"
    echo "$kind, $way: $(cat err)"
  done
done

# Nodes that are not files (a FIFO, a character device, a link to a FIFO) at the path of every
# kind of file the programs write: refused with status 2 and a message naming the path and why,
# and the node is still what it was.
mkfifo "$dir/fifo"
mknod "$dir/device" c 1 3
ln -s "$dir/fifo" "$dir/fifo-link"
printf 'click Button_Create\nidle {N}\n' >node.script
node_writers=(
  "save PATH" "frame PATH" "export agents PATH" "record stats 1 PATH" "record clusters 1 PATH"
  "record video 1 PATH" "record frames 1 PATH"
)
for node in fifo device fifo-link; do
  target=$dir/$node
  for line in "${node_writers[@]}"; do
    set +e
    printf 'click Button_Create\n%s\nidle 2\n' "${line//PATH/$target}" | timeout 20 "$headless" >out 2>err
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "$line onto a $node: status $status $(cat err)"
    grep -q "$target.*not a\( regular file\| folder\)" err || fail "$line onto a $node: $(cat err)"
    echo "$line onto a $node: $(cat err)"
  done
  for option in --out --plot; do
    args=(--out "$target")
    [ "$option" = --plot ] && args=(--out "$dir/node.csv" --plot N:Bonds "$target")
    [ "$option" = --plot ] && [ ! -x "$(dirname "$sweep")/moveplate-plot" ] && continue
    set +e
    timeout 20 "$sweep" node.script --vary N=1:2 "${args[@]}" >/dev/null 2>err
    status=$?
    set -e
    [ "$status" -ne 0 ] && grep -q "not a regular file" err || fail "a sweep's $option onto a $node: $status $(cat err)"
    echo "sweep $option onto a $node: $(grep -m1 'not a regular' err)"
  done
  [ -p "$dir/fifo" ] && [ -c "$dir/device" ] && [ -L "$dir/fifo-link" ] || fail "a node was replaced: $(ls -l "$dir")"
done
# The description beside a table is a file the sweep writes too.
mkfifo "$dir/described.csv.json"
set +e
timeout 20 "$sweep" node.script --vary N=1:2 --out "$dir/described.csv" >/dev/null 2>err
status=$?
set -e
[ "$status" -eq 2 ] && grep -q "described.csv.json.*not a regular file" err && [ -p "$dir/described.csv.json" ] ||
  fail "the sweep's description onto a FIFO: $status $(cat err)"
echo "sweep description onto a fifo: $(cat err)"

# A recording that cannot even write its header leaves no empty file behind.
mount_tmpfs "$dir/nothing-left" 4k
dd if=/dev/zero of="$dir/nothing-left/filler" bs=4k 2>/dev/null || true
set +e
printf 'click Button_Create\nrecord stats 1 %s/nothing-left/stats.csv\n' "$dir" | "$headless" >/dev/null 2>err
status=$?
set -e
[ "$status" -eq 2 ] && grep -q "No space left on device" err || fail "stats on a full disk: $status $(cat err)"
[ ! -e "$dir/nothing-left/stats.csv" ] || fail "a recording that never began left $(stat -c %s "$dir/nothing-left/stats.csv") bytes"
echo "stats on a full disk: $(cat err), no file left"

# A video on a disk that fills names the system's reason, and what was written before plays;
# in a read-only folder the line that starts it fails with that reason.
if command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null; then
  mount_tmpfs "$dir/video" 300k
  set +e
  printf 'click Button_Create\nrecord video 1 %s/video/v.mp4\nidle 400\nrecord stop\n' "$dir" | "$headless" >/dev/null 2>err
  status=$?
  set -e
  [ "$status" -eq 2 ] && grep -q "line 3: cannot write the video '$dir/video/v.mp4': No space left on device" err ||
    fail "video on a full disk: $status $(cat err)"
  frames=$(ffprobe -v quiet -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
    "$dir/video/v.mp4" || true)
  [ "${frames:-0}" -gt 0 ] 2>/dev/null || fail "the video cut by a full disk does not play: '$frames'"
  echo "video, full: $(cat err); $frames frames play"
  mount_tmpfs "$dir/video-ro" 1m
  mount -o remount,ro "$dir/video-ro"
  set +e
  printf 'click Button_Create\nrecord video 1 %s/video-ro/v.mp4\nidle 4\n' "$dir" | "$headless" >/dev/null 2>err
  status=$?
  set -e
  [ "$status" -eq 2 ] && grep -q "line 2: cannot write the video .*: Read-only file system" err ||
    fail "video in a read-only folder: $status $(cat err)"
  echo "video, read-only: $(cat err)"
fi

# The sweep's plot, written whole too (by moveplate-plot, where the build has it).
if [ -x "$(dirname "$sweep")/moveplate-plot" ]; then
  printf 'click Button_Create\nidle {N}\n' >plot.script
  prepare full plot
  set +e
  "$sweep" plot.script --vary N=1:2 --out "$dir/plot.csv" --plot N:Bonds "$target" 2>err >/dev/null
  status=$?
  set -e
  [ "$status" -eq 1 ] && grep -q "No space left on device" err || fail "plot on a full disk: $status $(cat err)"
  cmp -s "$target" old.other || fail "plot on a full disk: the old file changed"
  echo "plot, full: $(grep plot err)"
fi

# A recording on a disk that fills mid-row keeps whole rows only.
mount_tmpfs "$dir/rows" 16k
set +e
printf 'click Button_Create\nclick ButtonCreateB\nrecord stats 1 %s/rows/stats.csv\nidle 100000\n' "$dir" |
  "$headless" >/dev/null 2>err
status=$?
set -e
[ "$status" -eq 2 ] && grep -q "No space left on device" err || fail "recording on a full disk: $status $(cat err)"
[ "$(tail -c 1 rows/stats.csv | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording ends in a cut row"
awk -F, -v columns="$(head -1 rows/stats.csv | tr ',' '\n' | wc -l)" 'NF != columns { exit 1 }' rows/stats.csv || fail "the recording holds a row that is not whole"
echo "recording, full: $(cat err) ($(wc -l <rows/stats.csv) whole rows)"

# A sweep's table on a disk that fills: cut back to its last whole run, status 1.
printf 'click Button_Create\nclick ButtonCreateB\nidle {N}\n' >rows.script
"$sweep" rows.script --vary N=100:2000:100 --every 1 --jobs 2 --out whole.csv 2>/dev/null
mount_tmpfs "$dir/table" 64k
set +e
"$sweep" rows.script --vary N=100:2000:100 --every 1 --jobs 2 --out "$dir/table/t.csv" 2>err
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "No space left on device" err || fail "sweep on a full disk: $status $(cat err)"
size=$(stat -c %s table/t.csv)
[ "$size" -gt 0 ] && cmp -s table/t.csv <(head -c "$size" whole.csv) || fail "the table is no prefix of the whole one"
run=$(tail -1 table/t.csv | cut -d, -f4)
next=$(awk -F, -v r="$run" 'NR > 1 && $4 > r { print; exit }' whole.csv)
[ -n "$next" ] && [ "$(head -c "$size" whole.csv | tail -1)" != "$next" ] || fail "the table ends inside a run"
[ "$(grep -c ",$run,," table/t.csv)" -eq "$(grep -c ",$run,," whole.csv)" ] || fail "run $run is cut"
echo "sweep table, full: kept runs 1 to $run"

# Saves killed at several moments leave the old snapshot or the complete new one.
# A world of some 50 million list entries: here its load takes about 1.5 s, each save 1 s.
printf 'edit Edi_NrRed 12000\nclick Button_Create\nslider ScrollBar_DistRot 200\nidle 1\nsave %s/big.snap\n' "$dir" |
  "$headless" >/dev/null
for delay in 0.5 1.7 2.0 2.3 2.6 3.0 3.3; do
  cp old.snap killed.snap
  printf 'load %s/big.snap\nsave %s/killed.snap\nsave %s/killed.snap\n' "$dir" "$dir" "$dir" | "$headless" >/dev/null &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  cmp -s killed.snap old.snap || cmp -s killed.snap big.snap || fail "a save killed after ${delay}s left another file"
done
echo "killed saves: the old snapshot or the complete new one each time"
echo "failing writes: all passed"
