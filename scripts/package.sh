#!/usr/bin/env bash
# Builds the Debian packages (moveplate-headless, moveplate, python3-moveplate) from the release
# build and checks them: their files, their dependencies, and that they install with apt, the
# programs run from /usr/bin and Debian's Python imports the module (the packages are removed
# again afterwards).
# Usage: bash scripts/package.sh [--no-install]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target moveplate moveplate-headless moveplate-sweep moveplate-plot \
  moveplate_python moveplate_python_cpu
rm -f build/release/*moveplate*_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/moveplate_*_amd64.deb)
hdeb=$(ls build/release/moveplate-headless_*_amd64.deb)
pydeb=$(ls build/release/python3-moveplate_*_amd64.deb)
fail() { echo "package: $*" >&2; exit 1; }

# What a cluster node needs, without Qt.
hcontents=$(dpkg-deb -c "$hdeb")
for file in usr/bin/moveplate-headless usr/bin/moveplate-sweep; do
  grep -q " \./$file\$" <<<"$hcontents" || fail "$file missing from $hdeb"
done
hdepends=$(dpkg-deb -f "$hdeb" Depends)
for package in libpng16-16 zlib1g libgomp1 libzstd1; do
  grep -q "$package" <<<"$hdepends" || fail "$package missing from Depends: $hdepends"
done
grep -qi qt <<<"$hdepends" && fail "$hdeb needs Qt: $hdepends"
echo "package: $hdeb holds the headless runner and the sweep; Depends: $hdepends"

contents=$(dpkg-deb -c "$deb")
for file in usr/bin/moveplate usr/bin/moveplate-plot \
  usr/share/applications/moveplate.desktop usr/share/icons/hicolor/scalable/apps/moveplate.svg; do
  grep -q " \./$file\$" <<<"$contents" || fail "$file missing from $deb"
done
grep -q "usr/bin/moveplate-headless" <<<"$contents" && fail "$deb holds the headless runner too"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6charts6 qt6-qpa-plugins fonts-wine "moveplate-headless (= "; do
  grep -qF "$package" <<<"$depends" || fail "$package missing from Depends: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = ffmpeg ] || fail "ffmpeg is not recommended"
echo "package: $deb holds the window, the plot, the desktop entry and the icon; Depends: $depends"

pycontents=$(dpkg-deb -c "$pydeb")
for file in __init__.py '_moveplate\.cpython-[0-9]*-x86_64-linux-gnu\.so' '_cpu\.cpython-[0-9]*-x86_64-linux-gnu\.so'; do
  grep -q " \./usr/lib/python3/dist-packages/moveplate/$file\$" <<<"$pycontents" || fail "$file missing from $pydeb"
done
grep -q "usr/bin" <<<"$pycontents" && fail "$pydeb holds programs"
pydepends=$(dpkg-deb -f "$pydeb" Depends)
for package in python3-numpy 'python3 (>= 3' libgomp1 libzstd1; do
  grep -qF "$package" <<<"$pydepends" || fail "$package missing from Depends: $pydepends"
done
grep -q qt6 <<<"$pydepends" && fail "$pydeb needs Qt: $pydepends"
echo "package: $pydeb holds the Python module; Depends: $pydepends"

[ "${1:-}" = --no-install ] && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "./$hdeb" "./$deb" "./$pydeb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -qq moveplate moveplate-headless python3-moveplate \
  >/dev/null' EXIT
/usr/bin/moveplate-headless --version | grep -q '^moveplate-headless ' || fail "moveplate-headless does not run"
printf 'click Button_Create\nidle 5\nstats\n' | /usr/bin/moveplate-headless | grep -q '"Ticks":5' ||
  fail "moveplate-headless runs no script"
/usr/bin/moveplate --version | grep -q '^moveplate ' || fail "moveplate does not run"
/usr/bin/moveplate-sweep --version | grep -q '^moveplate-sweep ' || fail "moveplate-sweep does not run"
/usr/bin/moveplate-plot --version | grep -q '^moveplate-plot ' || fail "moveplate-plot does not run"
(cd / && env -u PYTHONPATH /usr/bin/python3 -c '
import moveplate
w = moveplate.World()
w.run("click Button_Create")
w.step(5)
assert w.stats()["Ticks"] == 5 and w.frame().shape == (456, 769, 3)
') || fail "Debian's python3 cannot use the installed module"
echo "package: installs with apt, its programs run from /usr/bin, and Debian's python3 imports moveplate"
