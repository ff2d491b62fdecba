#!/usr/bin/env bash
# Fails when a C++ function of the tracked sources runs over 100 lines, naming each one: a
# function that long holds several steps that want names of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=100
long=$(git ls-files '*.cpp' '*.h' | ctags-universal -L - --languages=C++ --kinds-C++=f --fields=+ne -x \
  --_xformat='%{end} %{line} %F %N' | awk -v limit="$limit" '$1 - $2 + 1 > limit { print $3 ": " $4 " (" $1 - $2 + 1 " lines)" }')
if [ -n "$long" ]; then
  echo "functions over $limit lines:" >&2
  echo "$long" >&2
  exit 1
fi
