#!/usr/bin/env bash
# moveplate-sweep as a person runs it: the rows of --commands, run one by one and put
# together, equal the sweep's own table; the plot is an 800 x 500 PNG; statuses 2 and 1.
# Usage: cli.sh PATH/TO/moveplate-sweep
set -euo pipefail
sweep=$1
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

moveplate-sweep "${args[@]}" --jobs 2 --out "$dir/table.csv" --plot D:Clusters "$dir/plot.png" 2>"$dir/progress"
[ "$(wc -l <"$dir/table.csv")" -eq 9 ] || fail "a header and 8 rows expected"
grep -q "run 8/8 done" "$dir/progress" || fail "progress lines missing: $(cat "$dir/progress")"
python3 - "$dir/plot.png" <<'PY' || fail "the plot is not an 800 x 500 PNG"
import struct, sys
head = open(sys.argv[1], "rb").read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (800, 500)
PY

# The printed commands, run and put together, give the same table.
moveplate-sweep "${args[@]}" --commands --header >"$dir/commands"
head -1 "$dir/commands" >"$dir/again.csv"
tail -n +2 "$dir/commands" | grep -c "^moveplate-sweep $dir/sweep.script --one R=" | grep -qx 8 || fail "$(cat "$dir/commands")"
tail -n +2 "$dir/commands" | bash >>"$dir/again.csv"
cmp "$dir/table.csv" "$dir/again.csv" || fail "the commands' rows differ from the table"

# Standard output holds the table alone.
moveplate-sweep "$dir/sweep.script" --vary R=10:10 --vary D=20:20 --out - 2>/dev/null >"$dir/stdout"
[ "$(wc -l <"$dir/stdout")" -eq 2 ] && head -1 "$dir/stdout" | grep -q "^R,D,Seed,Ticks," || fail "standard output"

# Before any run: status 2. A failing run: its row left out, status 1.
set +e
moveplate-sweep "$dir/sweep.script" --vary R=1:2 2>"$dir/err"; [ $? -eq 2 ] || fail "unknown placeholder: status"
grep -q "{D}" "$dir/err" || fail "unknown placeholder: $(cat "$dir/err")"
moveplate-sweep "$dir/missing.script" --vary R=1:2 2>/dev/null; [ $? -eq 2 ] || fail "missing template: status"
moveplate-sweep "$dir/sweep.script" --vary R=1:2 --vary D=4:5 --out "$dir/fail.csv" 2>"$dir/err"; [ $? -eq 1 ] ||
  fail "failing run: status"
set -e
[ "$(wc -l <"$dir/fail.csv")" -eq 3 ] || fail "failing runs: rows $(cat "$dir/fail.csv")"
grep -q "run R=1,D=4 failed: line 4: position 4 outside" "$dir/err" || fail "failing run: $(cat "$dir/err")"
moveplate-sweep --version | grep -q "^moveplate-sweep " || fail "--version"
echo "sweep command line: all passed"
