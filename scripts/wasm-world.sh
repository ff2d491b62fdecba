#!/usr/bin/env bash
# Builds the world alone for WebAssembly with Debian's emscripten (one worker, the four-lane
# scan on 128-bit lanes) and runs its table of worlds under Node.js against the native build:
# both must print the same digests of every state and picture.
# Usage: bash scripts/wasm-world.sh [NATIVE_BUILD]   (build/release by default)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/release}
# emscripten's optimiser finds Debian's acorn here, also where Node.js comes from elsewhere.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build/wasm-world -DCMAKE_BUILD_TYPE=Release -DMOVEPLATE_WORLD_ONLY=ON -DMOVEPLATE_OPENMP=OFF \
  -DMOVEPLATE_QT=OFF -DMOVEPLATE_ARCH= -DMOVEPLATE_SSE_PASS=ON -DMOVEPLATE_WERROR=ON >/dev/null
cmake --build build/wasm-world -j"$(nproc)"
cmake --build "$native" -j"$(nproc)" --target moveplate-world-digest
expected=$("$native/src/web/moveplate-world-digest")
got=$(node build/wasm-world/src/web/moveplate-world-digest.js)
if [ "$got" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$got") >&2 || true
  echo "the WebAssembly world differs from the native one" >&2
  exit 1
fi
echo "$got"
echo "the WebAssembly world equals the native one, state and picture"
