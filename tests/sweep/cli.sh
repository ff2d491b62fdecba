#!/usr/bin/env bash
# moveplate-sweep as a person runs it: the rows of --commands, run one by one and put
# together, equal the sweep's own table; the plot (drawn by moveplate-plot) is an 800 x 500
# PNG, or the table is complete without it; statuses 2 and 1.
# Usage: cli.sh PATH/TO/moveplate-sweep
set -euo pipefail
sweep=$1
headless=$(dirname "$(realpath "$sweep")")/moveplate-headless
build_headless() { "$headless" >/dev/null; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
ln -s "$(realpath "$sweep")" "$dir/bin/moveplate-sweep"
export PATH="$dir/bin:$PATH"
cat >"$dir/sweep.script" <<'SCRIPT'
edit Edi_NrRed {R}
click Button_Create
click ButtonCreateB
slider ScrollBar_DistBlau {D}
idle 30
SCRIPT
args=("$dir/sweep.script" --vary R=10:20:10 --vary D=20:30:10 --seeds 2)
fail() { echo "FAIL: $*" >&2; exit 1; }

# The plot is drawn by moveplate-plot beside the sweep (a build without Qt has none).
plotter=$(dirname "$(realpath "$sweep")")/moveplate-plot
if [ -x "$plotter" ]; then
  moveplate-sweep "${args[@]}" --jobs 2 --out "$dir/table.csv" --plot D:Clusters "$dir/plot.png" 2>"$dir/progress"
  python3 - "$dir/plot.png" <<'PY' || fail "the plot is not an 800 x 500 PNG"
import struct, sys
head = open(sys.argv[1], "rb").read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (800, 500)
PY
  # The same table plotted later, from the file, or from standard output: the same picture.
  "$plotter" "$dir/table.csv" D:Clusters "$dir/later.png"
  cmp -s "$dir/plot.png" "$dir/later.png" || fail "the plot drawn later differs"
  moveplate-sweep "${args[@]}" --plot D:Clusters "$dir/shown.png" 2>/dev/null >"$dir/shown.csv"
  cmp -s "$dir/plot.png" "$dir/shown.png" || fail "the plot of a table on standard output differs"
  cmp -s "$dir/table.csv" "$dir/shown.csv" || fail "the table on standard output differs"
  "$plotter" "$dir/table.csv" Ticks:Nothing "$dir/none.png" 2>"$dir/err" && fail "an unknown observable plotted"
  grep -q "Nothing is not an observable of the table" "$dir/err" || fail "plot message: $(cat "$dir/err")"
else
  moveplate-sweep "${args[@]}" --jobs 2 --out "$dir/table.csv" 2>"$dir/progress"
fi
[ "$(wc -l <"$dir/table.csv")" -eq 9 ] || fail "a header and 8 rows expected"
grep -q "run 8/8 done" "$dir/progress" || fail "progress lines missing: $(cat "$dir/progress")"

# Without moveplate-plot anywhere: the table complete, status 1, and the command for later.
mkdir "$dir/alone"
cp "$(realpath "$sweep")" "$dir/alone/moveplate-sweep"
set +e
PATH=/usr/bin:/bin "$dir/alone/moveplate-sweep" "${args[@]}" --out "$dir/alone.csv" --plot D:Clusters "$dir/a.png" \
  2>"$dir/err"
status=$?
set -e
[ "$status" -eq 1 ] && [ ! -e "$dir/a.png" ] || fail "no plotter: status $status"
cmp -s "$dir/table.csv" "$dir/alone.csv" || fail "no plotter: the table is not complete"
grep -qF "moveplate-plot $dir/alone.csv D:Clusters $dir/a.png" "$dir/err" || fail "no plotter: $(cat "$dir/err")"

# The printed commands, run and put together, give the same table.
moveplate-sweep "${args[@]}" --commands --header >"$dir/commands"
head -1 "$dir/commands" >"$dir/again.csv"
tail -n +2 "$dir/commands" | grep -c "^moveplate-sweep $dir/sweep.script --one R=" | grep -qx 8 || fail "$(cat "$dir/commands")"
tail -n +2 "$dir/commands" | bash >>"$dir/again.csv"
cmp "$dir/table.csv" "$dir/again.csv" || fail "the commands' rows differ from the table"

# Standard output holds the table alone.
moveplate-sweep "$dir/sweep.script" --vary R=10:10 --vary D=20:20 --out - 2>/dev/null >"$dir/stdout"
[ "$(wc -l <"$dir/stdout")" -eq 2 ] && head -1 "$dir/stdout" | grep -q "^R,D,Seed,RandSeed,Run,UntilMet,HeldFrom,Errors,Ticks," || fail "standard output"

# Before any run: status 2, no table. A failing run: its row left out, status 1, and the
# description lists it.
set +e
moveplate-sweep "$dir/sweep.script" --vary R=1:2 2>"$dir/err"; [ $? -eq 2 ] || fail "unknown placeholder: status"
grep -q "{D}" "$dir/err" || fail "unknown placeholder: $(cat "$dir/err")"
moveplate-sweep "$dir/missing.script" --vary R=1:2 2>/dev/null; [ $? -eq 2 ] || fail "missing template: status"
moveplate-sweep "$dir/sweep.script" --vary R=1:2 --vary D=4:5 --out "$dir/never.csv" 2>"$dir/err"
[ $? -eq 2 ] && [ ! -e "$dir/never.csv" ] || fail "a slider out of range: status, or a table was made"
grep -q "run R=1,D=4: line 4: position 4 outside" "$dir/err" || fail "checked before running: $(cat "$dir/err")"
printf 'load {D}.snap\nidle 3\n' >"$dir/load.script"
printf 'click Button_Create\nsave %s/6.snap\n' "$dir" | build_headless
moveplate-sweep "$dir/load.script" --vary D=5:6 --out "$dir/fail.csv" 2>"$dir/err"; [ $? -eq 1 ] ||
  fail "failing run: status"
set -e
[ "$(wc -l <"$dir/fail.csv")" -eq 2 ] || fail "failing runs: rows $(cat "$dir/fail.csv")"
grep -q "run D=5 failed: line 1: cannot" "$dir/err" || fail "failing run: $(cat "$dir/err")"
python3 - "$dir/fail.csv.json" <<'PY' || fail "the description of the failing sweep"
import json, sys
d = json.load(open(sys.argv[1]))
assert [f["run"] for f in d["failed"]] == [1] and d["failed"][0]["spec"] == "D=5", d
assert d["seeds"] == 0 and d["varies"] == [{"name": "D", "values": "5:6"}] and d["ended"], d
PY

# Resume: a table cut anywhere (between runs, inside a run's block, inside a line, before
# the first row) and resumed equals the whole one; so does a sweep killed at any moment.
rargs=("$dir/sweep.script" --vary R=10:20:10 --vary D=20,30 --seeds 2 --every 10 --jobs 2)
moveplate-sweep "${rargs[@]}" --out "$dir/whole.csv" 2>/dev/null
size=$(stat -c %s "$dir/whole.csv")
for cut in 0 20 $(head -1 "$dir/whole.csv" | wc -c) 400 $((size / 2)) $((size - 1)) "$size"; do
  head -c "$cut" "$dir/whole.csv" >"$dir/cut.csv"
  cp "$dir/whole.csv.json" "$dir/cut.csv.json"
  moveplate-sweep "${rargs[@]}" --out "$dir/cut.csv" --resume 2>/dev/null || fail "resume after $cut bytes: status"
  cmp -s "$dir/cut.csv" "$dir/whole.csv" || fail "resume after $cut bytes: the table differs"
done
for delay in 0.05 0.15 0.3; do
  moveplate-sweep "${rargs[@]}" --out "$dir/killed.csv" 2>/dev/null &
  sleep "$delay"
  kill -9 $! 2>/dev/null || true
  wait $! 2>/dev/null || true
  moveplate-sweep "${rargs[@]}" --out "$dir/killed.csv" --resume 2>/dev/null || fail "resume after kill: status"
  cmp -s "$dir/killed.csv" "$dir/whole.csv" || fail "resume after a kill at ${delay}s: the table differs"
done
# Runs missing from the middle, however they went (a row of a run deleted, a run's whole
# block, a table saved with CR LF line ends): resumed, the table is the whole one byte for byte.
oargs=("$dir/sweep.script" --vary R=10:20:10 --vary D=20,30 --seeds 2 --jobs 2)
moveplate-sweep "${oargs[@]}" --out "$dir/one-row.csv" 2>/dev/null
declare -A gaps=(
  [row]="one-row.csv|awk -F, 'NR != 5'"
  [rows]="one-row.csv|awk -F, 'NR != 3 && NR != 7'"
  [block]="whole.csv|awk -F, '\$5 != 3'"
  [blocks]="whole.csv|awk -F, '\$5 != 2 && \$5 != 5'"
  [crlf]="whole.csv|sed 's/\$/\r/'"
  [crlf_gap]="one-row.csv|awk -F, 'NR != 4' | sed 's/\$/\r/'"
)
for gap in "${!gaps[@]}"; do
  table=${gaps[$gap]%%|*}
  args_of=("${rargs[@]}")
  [ "$table" = one-row.csv ] && args_of=("${oargs[@]}")
  eval "${gaps[$gap]#*|}" <"$dir/$table" >"$dir/gap.csv"
  cp "$dir/$table.json" "$dir/gap.csv.json"
  moveplate-sweep "${args_of[@]}" --out "$dir/gap.csv" --resume 2>/dev/null || fail "resume with a gap ($gap): status"
  cmp -s "$dir/gap.csv" "$dir/$table" || fail "resume with a gap ($gap): the table differs"
done
# Rows that are no whole rows of this sweep are refused, naming the line; the table stays.
declare -A hostile=(
  [columns]="sed '3s/\$/,7/'"
  [run_out_of_range]="sed '2s/^\\(10,20,0,[0-9]*\\),1,/\\1,99,/'"
  [run_twice]="awk 'NR == 2 { first = \$0 } { print } END { print first }'"
  [values_of_another_run]="sed '2s/^10,20,0,/10,30,0,/'"
  [not_a_row]="sed '4s/.*/hello/'"
)
for bad in "${!hostile[@]}"; do
  eval "${hostile[$bad]}" <"$dir/one-row.csv" >"$dir/bad.csv"
  cp "$dir/one-row.csv.json" "$dir/bad.csv.json"
  cp "$dir/bad.csv" "$dir/bad.before"
  set +e
  moveplate-sweep "${oargs[@]}" --out "$dir/bad.csv" --resume 2>"$dir/err"
  status=$?
  set -e
  [ "$status" -eq 2 ] && grep -q "line [0-9]* of .* is not a whole row of this sweep" "$dir/err" ||
    fail "resume of a table with a bad row ($bad): $status $(cat "$dir/err")"
  cmp -s "$dir/bad.csv" "$dir/bad.before" || fail "a refused resume ($bad) changed the table"
done
# A shard without its description is refused by --merge, as by --resume; so is one made by
# another template.
moveplate-sweep "${oargs[@]}" --shard 0/2 --out "$dir/s0.csv" 2>/dev/null
moveplate-sweep "${oargs[@]}" --shard 1/2 --out "$dir/s1.csv" 2>/dev/null
moveplate-sweep "${oargs[@]}" --merge "$dir/s0.csv" "$dir/s1.csv" --out "$dir/merged.csv" 2>/dev/null
cmp -s "$dir/merged.csv" "$dir/one-row.csv" || fail "the merged shards differ from the table"
sed 's/idle 30/idle 31/' "$dir/sweep.script" >"$dir/other.script"
moveplate-sweep "$dir/other.script" "${oargs[@]:1}" --shard 1/2 --out "$dir/o1.csv" 2>/dev/null
for shard in described undescribed crlf_undescribed; do
  cp "$dir/o1.csv" "$dir/x1.csv"
  cp "$dir/o1.csv.json" "$dir/x1.csv.json"
  [ "$shard" = described ] || rm "$dir/x1.csv.json"
  [ "$shard" = crlf_undescribed ] && sed -i 's/$/\r/' "$dir/x1.csv"
  set +e
  moveplate-sweep "${oargs[@]}" --merge "$dir/s0.csv" "$dir/x1.csv" --out "$dir/bad-merge.csv" 2>"$dir/err"
  status=$?
  set -e
  [ "$status" -eq 2 ] && grep -q "x1.csv \(has no description\|was made by another sweep\)" "$dir/err" ||
    fail "merge of a foreign shard ($shard): $status $(cat "$dir/err")"
  [ ! -e "$dir/bad-merge.csv" ] || fail "a refused merge ($shard) wrote a table"
done

set +e
moveplate-sweep "${rargs[@]:0:5}" --seeds 3 --every 10 --out "$dir/whole.csv" --resume 2>"$dir/err"; [ $? -eq 2 ] ||
  fail "resume of another sweep: status"
grep -q "seeds: the table's 2, now 3" "$dir/err" || fail "resume of another sweep: $(cat "$dir/err")"
moveplate-sweep "${rargs[@]}" --out - --resume 2>/dev/null; [ $? -eq 2 ] || fail "resume to standard output"
set -e
cmp -s "$dir/killed.csv" "$dir/whole.csv" || fail "a refused resume changed the table"
# An error box inside a run is never silent: on standard error with the run, in the description
# under that run, counted in the Errors column; the table is complete and the status 1.
printf 'edit Edi_NrRed {R}\nclick Button_Create\nclick Button_Delete\nidle 3\n' >"$dir/boxes.script"
set +e
moveplate-sweep "$dir/boxes.script" --vary R=50,150 --out "$dir/boxes.csv" 2>"$dir/err"
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "^run 1 (R=50) showed the error box: Zu viele Einträge in der Liste (-50)$" "$dir/err" ||
  fail "an error box in a sweep: status $status, $(cat "$dir/err")"
[ "$(cut -d, -f1,4,7 "$dir/boxes.csv" | tr '\n' ' ')" = "R,Run,Errors 50,1,1 150,2,0 " ] ||
  fail "the Errors column: $(cat "$dir/boxes.csv")"
python3 - "$dir/boxes.csv.json" <<'PY' || fail "the description does not keep the error box"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["errors"] == [{"run": 1, "spec": "R=50", "messages": ["Zu viele Einträge in der Liste (-50)"]}], d
PY
# A varied setting whose every value gives the same rows, all else equal, is named: the yellow
# bond capacity, which no rule reads (nothing attaches to a yellow); the blue distance is not.
printf 'slider SB_BindGelb {B}\nslider ScrollBar_DistBlau {D}\nclick Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\nidle 30\n' \
  >"$dir/capacity.script"
moveplate-sweep "$dir/capacity.script" --vary B=2,8 --vary D=20,40 --seeds 2 --out "$dir/capacity.csv" 2>"$dir/err"
grep -q "warning: every value of B gave the same rows, all else equal" "$dir/err" || fail "no warning for B: $(cat "$dir/err")"
! grep -q "value of D" "$dir/err" || fail "a warning for D, which changes the world"
# One long table of every cluster at each row's tick: per run and tick as many rows as the
# table's Clusters, and with --singles sizes that add up to the population.
for choice in "" --singles; do
  moveplate-sweep "$dir/sweep.script" --vary R=10:20:10 --vary D=20,30 --seeds 2 --every 10 --out "$dir/c.csv" \
    --clusters "$dir/clusters.csv" $choice 2>/dev/null
  python3 - "$dir/c.csv" "$dir/clusters.csv" "$choice" <<'PY' || fail "the cluster table ($choice)"
import csv, sys
table = list(csv.DictReader(open(sys.argv[1])))
clusters = list(csv.DictReader(open(sys.argv[2])))
assert list(clusters[0])[:6] == ["R", "D", "Seed", "Run", "Ticks", "Rank"], list(clusters[0])
for row in table:
    mine = [c for c in clusters if c["Run"] == row["Run"] and c["Ticks"] == row["Ticks"]]
    assert all(c["R"] == row["R"] and c["D"] == row["D"] and c["Seed"] == row["Seed"] for c in mine)
    if sys.argv[3]:
        assert sum(int(c["Size"]) for c in mine) == int(row["Agents"]), (row, mine)
    else:
        assert len(mine) == int(row["Clusters"]) and all(int(c["Size"]) >= 2 for c in mine), (row, mine)
PY
done
moveplate-sweep --version | grep -q "^moveplate-sweep " || fail "--version"
echo "sweep command line: all passed"
