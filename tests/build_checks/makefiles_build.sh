#!/bin/sh
# makefiles_build.sh SOURCE_DIR CXX: CMake's default generator (Unix Makefiles)
# configures the tree and builds its real-mode parts (the diskette's boot
# sector and resident layer, one .COM file), as the Ninja build does.
set -eu
src=$1
cxx=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! cmake -S "$src" -B "$tmp/build" -G "Unix Makefiles" -DCMAKE_CXX_COMPILER="$cxx" >"$tmp/log" 2>&1; then
  tail -20 "$tmp/log"; echo "makefiles_build: the configure failed"; exit 1
fi
if ! cmake --build "$tmp/build" -j 4 --target bootdisk_parts dos_plain_COPROTST >"$tmp/log" 2>&1; then
  tail -20 "$tmp/log"; echo "makefiles_build: the build failed"; exit 1
fi
for f in bootdisk/boot_sector.bin bootdisk/PCMAINT.SYS dos/COPROTST.COM; do
  [ -s "$tmp/build/$f" ] || { echo "makefiles_build: $f was not made"; exit 1; }
done
echo "makefiles_build: configured and built with Unix Makefiles"
