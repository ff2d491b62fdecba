#!/usr/bin/env bash
# The guide's GNU parallel recipe as printed by --commands, run through parallel on this
# machine (":" is the local node), gives the table the sweep writes itself.
# Usage: parallel.sh PATH/TO/moveplate-sweep
set -euo pipefail
sweep=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v parallel >/dev/null || "$root/scripts/install-deps.sh" --cluster >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$sweep" "$work/bin/moveplate-sweep"
export PATH="$work/bin:$PATH"
cd "$work"
args=("$root/examples/blue-distance.script" --vary D=10:120:10 --seeds 4)
moveplate-sweep "${args[@]}" --out local.csv 2>/dev/null
moveplate-sweep "${args[@]}" --commands --header >runs.txt
head -1 runs.txt >blue.csv
echo : >nodes
tail -n +2 runs.txt | parallel --will-cite --sshloginfile nodes --keep-order >>blue.csv
cmp blue.csv local.csv || { echo "FAIL: the parallel table differs from the local one" >&2; exit 1; }
echo "parallel: the table of $(($(wc -l <blue.csv) - 1)) rows equals the local one"
