#!/usr/bin/env bash
# Builds the web page into build/web/: the world, its runner and its snapshots built for
# WebAssembly with Debian's emscripten (one thread, the four-lane scan on 128-bit lanes), the
# page's own files, Tahoma from Debian's fonts-wine and the chart library from npm (by its lock
# file). Any static web server can serve the folder; nothing is fetched from elsewhere.
# Usage: bash scripts/web.sh [--serve [PORT]]   (serves on 127.0.0.1, port 8000 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
# emscripten's optimiser finds Debian's acorn here, also where Node.js comes from elsewhere.
export NODE_PATH=/usr/share/nodejs
bash scripts/web-libs.sh build/web-libs
emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release -DMOVEPLATE_OPENMP=OFF -DMOVEPLATE_QT=OFF \
  -DMOVEPLATE_ARCH= -DMOVEPLATE_SSE_PASS=ON -DMOVEPLATE_WERROR=ON -DMOVEPLATE_WEB_LIBS="$PWD/build/web-libs" >/dev/null
cmake --build build/web-cmake -j"$(nproc)" --target moveplate-page
page=src/web/page
[ -d "$page/node_modules/uplot" ] && [ "$page/node_modules/.package-lock.json" -nt "$page/package-lock.json" ] ||
  npm ci --prefix "$page" --no-audit --no-fund >/dev/null
rm -rf build/web
mkdir -p build/web/fonts
cp build/web-cmake/src/web/moveplate-page.js build/web-cmake/src/web/moveplate-page.wasm build/web/
cp "$page"/index.html "$page"/page.css "$page"/page.js build/web/
cp "$page"/node_modules/uplot/dist/uPlot.iife.min.js "$page"/node_modules/uplot/dist/uPlot.min.css build/web/
cp /usr/share/wine/fonts/tahoma.ttf build/web/fonts/
echo "built the page into build/web/"
if [ "${1:-}" = --serve ]; then
  port=${2:-8000}
  echo "open http://127.0.0.1:$port/"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
fi
