#!/usr/bin/env bash
# One million ticks (or the given number) at the default population, with the cell field
# on; prints resident and peak memory every 100,000 ticks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)" --target moveplate_soak >/dev/null
build/release/bench/moveplate_soak "${1:-1000000}" "${2:-100000}"
