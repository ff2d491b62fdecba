#!/usr/bin/env bash
# Builds the C libraries a world keeps and reads its files with (zlib, zstd, libpng) for
# WebAssembly, from Debian's own source packages, into PREFIX (include/ and lib/). emscripten's
# ports would download them at build time; Debian's sources come from the same archive as
# every other package. Does nothing when PREFIX already holds them.
# Usage: bash scripts/web-libs.sh PREFIX
set -euo pipefail
prefix=$(realpath -m "$1")
[ -f "$prefix/lib/libpng.a" ] && [ -f "$prefix/lib/libzstd.a" ] && [ -f "$prefix/lib/libz.a" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/parts" "$prefix/include" "$prefix/lib"
# The machine's Debian archive, asked for sources instead of binaries, in lists of its own.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >"$work/parts/$(basename "$f")"
done
grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' >"$work/parts/list.list" || true
apt_options=(-o "Dir::State::Lists=$work/lists" -o "Dir::Etc::SourceParts=$work/parts" -o Dir::Etc::SourceList=/dev/null
  -o APT::Sandbox::User=root -qq)
apt-get "${apt_options[@]}" update
(cd "$work" && apt-get "${apt_options[@]}" source zlib libzstd libpng1.6 >/dev/null)

flags=(-O2 -DNDEBUG)
archive() { # NAME SOURCES...
  local name=$1 objects=()
  shift
  mkdir -p "$work/obj-$name"
  for c in "$@"; do
    local o="$work/obj-$name/$(basename "${c%.c}").o"
    emcc "${flags[@]}" "${includes[@]}" -c "$c" -o "$o"
    objects+=("$o")
  done
  emar rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

zlib=$(echo "$work"/zlib-*/)
includes=(-I"$zlib" -DHAVE_UNISTD_H -DHAVE_STDARG_H)
archive z "$zlib"{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
cp "$zlib"zlib.h "$zlib"zconf.h "$prefix/include/"

zstd=$(echo "$work"/libzstd-*/lib/)
includes=(-I"$zstd" -I"$zstd"common -DZSTD_DISABLE_ASM -DZSTD_MULTITHREAD=0)
archive zstd "$zstd"common/*.c "$zstd"compress/*.c "$zstd"decompress/*.c
cp "$zstd"zstd.h "$zstd"zstd_errors.h "$zstd"zdict.h "$prefix/include/"

png=$(echo "$work"/libpng1.6-*/)
cp "$png"scripts/pnglibconf.h.prebuilt "$png"pnglibconf.h
includes=(-I"$png" -I"$prefix/include" -DPNG_ARM_NEON_OPT=0 -DPNG_INTEL_SSE_OPT=0)
archive png "$png"{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
cp "$png"png.h "$png"pngconf.h "$png"pnglibconf.h "$prefix/include/"
echo "built zlib, zstd and libpng for WebAssembly into $prefix"
