#!/usr/bin/env bash
# Builds the program and opens its window. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)" --target moveplate moveplate-headless
if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY: running the window in a virtual X server (xvfb-run); stop it with Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1024x768x24" build/release/src/app/moveplate
fi
exec build/release/src/app/moveplate
