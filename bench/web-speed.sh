#!/usr/bin/env bash
# The page's tick against the native runner's (bench/web-speed.js), the page served on loopback.
# Usage: bash bench/web-speed.sh [NATIVE_BUILD] [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/release}
bash scripts/web.sh >/dev/null
cmake --build "$native" -j"$(nproc)" --target moveplate-headless >/dev/null
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
node bench/web-speed.js "http://127.0.0.1:$port/" "$PWD/$native/src/app/moveplate-headless" "${2:-5}"
