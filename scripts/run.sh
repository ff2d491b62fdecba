#!/usr/bin/env bash
# Builds the programs and opens the window; arguments go to moveplate (--observer, a
# snapshot, --help). Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)" --target moveplate moveplate-headless moveplate-sweep
if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY: running the window in a virtual X server (xvfb-run); stop it with Ctrl+C." >&2
  exec xvfb-run -a -s "-screen 0 1600x900x24" build/release/src/app/moveplate "$@"
fi
exec build/release/src/app/moveplate "$@"
