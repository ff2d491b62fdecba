#!/usr/bin/env bash
# The page's tick against the native runner's (bench/web-speed.js), the page served on loopback.
# Usage: bash bench/web-speed.sh [NATIVE_BUILD] [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/release}
bash scripts/web.sh >/dev/null
cmake --build "$native" -j"$(nproc)" --target moveplate-headless >/dev/null
. scripts/web-serve.sh
trap 'kill $web_server 2>/dev/null || true' EXIT
node bench/web-speed.js "$web_url" "$PWD/$native/src/app/moveplate-headless" "${2:-5}"
