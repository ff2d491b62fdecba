#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it: its files, its
# dependencies, and that it installs with apt and its programs run from /usr/bin (the
# package is removed again afterwards).
# Usage: bash scripts/package.sh [--no-install]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target moveplate moveplate-headless moveplate-sweep
rm -f build/release/moveplate_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/moveplate_*_amd64.deb)
fail() { echo "package: $*" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb")
for file in usr/bin/moveplate usr/bin/moveplate-headless usr/bin/moveplate-sweep \
  usr/share/applications/moveplate.desktop usr/share/icons/hicolor/scalable/apps/moveplate.svg; do
  grep -q " \./$file\$" <<<"$contents" || fail "$file missing from $deb"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6charts6 libpng16-16 zlib1g libgomp1 qt6-qpa-plugins; do
  grep -q "$package" <<<"$depends" || fail "$package missing from Depends: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = ffmpeg ] || fail "ffmpeg is not recommended"
echo "package: $deb holds the programs, the desktop entry and the icon; Depends: $depends"

[ "${1:-}" = --no-install ] && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "./$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -qq moveplate >/dev/null' EXIT
/usr/bin/moveplate-headless --version | grep -q '^moveplate-headless ' || fail "moveplate-headless does not run"
printf 'click Button_Create\nidle 5\nstats\n' | /usr/bin/moveplate-headless | grep -q '"Ticks":5' ||
  fail "moveplate-headless runs no script"
/usr/bin/moveplate --version | grep -q '^moveplate ' || fail "moveplate does not run"
/usr/bin/moveplate-sweep --version | grep -q '^moveplate-sweep ' || fail "moveplate-sweep does not run"
echo "package: installs with apt, and its programs run from /usr/bin"
