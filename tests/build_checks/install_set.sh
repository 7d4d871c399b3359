#!/bin/sh
# install_set.sh BUILD_DIR NINJA: every file of a Ninja build that cmake
# --install copies is made by the target programs (what ./start builds),
# so that the install step works after any ./start.
set -eu
build=$1
ninja=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Every file the target depends on, made or read.
"$ninja" -C "$build" -t graph programs | grep -o 'label="[^"]*"' | sed 's/^label="//; s/"$//' >"$tmp/made"
# Every file of the build that the install rules name.
find "$build" -name cmake_install.cmake -exec cat {} + | grep -o '"[^"]*"' | tr -d '"' |
  grep "^$build/" | grep -v -e '/cmake_install\.cmake$' -e '[$]{' | sed "s|^$build/||" | sort -u >"$tmp/installed"
[ -s "$tmp/installed" ] || { echo "install_set: no installed file of the build found"; exit 1; }
missing=$(grep -vxF -f "$tmp/made" "$tmp/installed" || true)
if [ -n "$missing" ]; then
  echo "install_set: installed but not made by the target programs:"
  echo "$missing"
  exit 1
fi
echo "install_set: the target programs makes the $(wc -l <"$tmp/installed") installed files of the build"
