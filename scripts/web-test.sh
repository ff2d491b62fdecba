#!/usr/bin/env bash
# Builds the web page and tests it in Debian's Chromium through playwright-core (from npm, by
# the page's lock file; no browser is downloaded): served on loopback, against the native
# runner of NATIVE_BUILD (build/release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/release}
bash scripts/web.sh
cmake --build "$native" -j"$(nproc)" --target moveplate-headless
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
MOVEPLATE_PAGE="http://127.0.0.1:$port/" MOVEPLATE_HEADLESS="$PWD/$native/src/app/moveplate-headless" \
  node --test tests/web/
