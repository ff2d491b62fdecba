#!/usr/bin/env bash
# Builds the web page and tests it in Debian's Chromium through playwright-core (from npm, by
# the page's lock file; no browser is downloaded): served on loopback, against the native
# runner of NATIVE_BUILD (build/release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/release}
bash scripts/web.sh
cmake --build "$native" -j"$(nproc)" --target moveplate-headless
. scripts/web-serve.sh
trap 'kill $web_server 2>/dev/null || true' EXIT
MOVEPLATE_PAGE="$web_url" MOVEPLATE_HEADLESS="$PWD/$native/src/app/moveplate-headless" \
  node --test tests/web/
