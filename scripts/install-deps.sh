#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, if any is missing;
# with --cluster, those of the live Slurm test instead.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libpng-dev libssl-dev libzstd-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev fonts-wine fonts-dejavu-core fonts-liberation libcli11-dev
  xvfb xauth xdotool imagemagick x11-utils ffmpeg openbox tesseract-ocr
  clang-14 clang-format-14 libclang-rt-14-dev libomp-14-dev universal-ctags emscripten nodejs chromium
  python3-dev pybind11-dev python3-numpy python3-pytest python3-pil python3-pandas python3-matplotlib python3-cloudpickle
)
# The live cluster test's own set, installed only when it asks (--cluster).
if [ "${1:-}" = --cluster ]; then
  packages=(slurmctld slurmd slurm-client munge parallel)
fi
# The page's packages come from npm: Debian's own when Node.js has none with it.
if [ "${1:-}" != --cluster ] && ! command -v npm >/dev/null; then
  packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
