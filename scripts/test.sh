#!/usr/bin/env bash
# Builds and runs every test: the formatting check and the functions' length; release builds with warnings as errors
# by GCC and by clang, and one without the vector instruction set; the world built for WebAssembly
# against the native one, and the web page tested in Chromium; the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer; the runs that use every worker under
# ThreadSanitizer; the Debian package, built, checked and installed; the guide's figures,
# remade and compared with the guide; the measured speed figures of the performance notes
# against the benchmark run they come from; the sweep through GNU parallel and on a live one-node
# Slurm; finally each fuzzer for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format-14 --dry-run --Werror
scripts/check-function-size.sh

for preset in release sanitize clang scalar; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done

# The world built for WebAssembly, run by Node.js, against the native one; the web page in
# Debian's Chromium against the native runner.
echo "== wasm"
bash scripts/wasm-world.sh build/release
echo "== web page"
bash scripts/web-test.sh build/release

# LLVM's OpenMP loads its ThreadSanitizer support (libarcher) by itself; without it the
# runtime's own synchronisation would show as races. A report anywhere fails the run.
echo "== tsan"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs"
logs=$(mktemp -d)
TSAN_OPTIONS="halt_on_error=0 ignore_noninstrumented_modules=1 log_path=$logs/tsan" ctest --preset tsan
if compgen -G "$logs/tsan*" >/dev/null; then
  cat "$logs"/tsan* >&2
  echo "ThreadSanitizer reported the races above" >&2
  exit 1
fi
rm -rf "$logs"

# The Debian package: its contents, its dependencies, an install with apt.
echo "== package"
bash scripts/package.sh

# Sweeps on other machines: GNU parallel over the printed commands, and a live one-node Slurm
# (as root; it says why it skips otherwise).
echo "== cluster"
bash tests/cluster/parallel.sh build/release/src/app/moveplate-sweep
slurm=0
bash tests/cluster/slurm.sh build/release/src/app/moveplate-sweep || slurm=$?
[ "$slurm" -eq 0 ] || [ "$slurm" -eq 77 ] || exit "$slurm"

# The guide's figures come from the program as it now runs.
echo "== guide"
bash scripts/guide-pictures.sh --check
# The speed figures of the performance notes come from the benchmark run kept beside them.
python3 bench/figures.py --check docs/measured docs/performance.md

# Every landing is fuzzed a little: each harness for a short while.
bash fuzz/run.sh all "${FUZZ_SECONDS:-20}"
