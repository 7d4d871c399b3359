#!/bin/sh
# installed_run.sh BUILD_DIR: pcmachine installed into a prefix of its own
# runs the programs from the prefix's share/pcmaint/dos/ (no build folder
# named), $PCMAINT_DOS_DIR comes first, and a missing file is one line
# naming what puts it there.
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "installed_run: $*" >&2; exit 1; }
unset PCMAINT_DOS_DIR

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || fail "cmake --install failed"
dos=$tmp/prefix/share/pcmaint/dos
for f in DISKPREP.COM SETUP.COM COPROTST.COM pcmaint-boot.img test/DISKPREP.COM test/SETUP.COM test/COPROTST.COM; do
  [ -s "$dos/$f" ] || fail "$f not installed"
done
pcmachine=$tmp/prefix/bin/pcmachine
"$pcmachine" create "$tmp/pc" >/dev/null

# A run from the prefix, on each engine that is installed.
for engine in qemu dosbox; do
  case $engine in qemu) emulator=qemu-system-i386 ;; *) emulator=$engine ;; esac
  command -v "$emulator" >/dev/null || { echo "installed_run: $emulator not installed, its run left out"; continue; }
  status=0
  "$pcmachine" run "$tmp/pc" --engine $engine coprotest --keys '' --screen "$tmp/$engine.jsonl" -- 2 \
    </dev/null 2>"$tmp/err" || status=$?
  [ "$status" = 0 ] || fail "the installed run on $engine exits $status: $(cat "$tmp/err")"
  grep -q '"when":"end"' "$tmp/$engine.jsonl" || fail "the installed run on $engine gave no final screen"
done

# The diskette gone from the prefix: one line naming the install.
mv "$dos/pcmaint-boot.img" "$tmp/saved.img"
status=0
"$pcmachine" run "$tmp/pc" --engine qemu coprotest --keys '' -- 2 </dev/null 2>"$tmp/err" || status=$?
[ "$status" = 69 ] || fail "a run without the diskette exits $status"
expected="pcmachine: $dos/pcmaint-boot.img is missing (the install puts it there: cmake --build BUILD --target dos, then cmake --install BUILD)"
[ "$(cat "$tmp/err")" = "$expected" ] || fail "a run without the diskette says: $(cat "$tmp/err")"

# $PCMAINT_DOS_DIR before the prefix: a folder of its own without the diskette.
mkdir "$tmp/other"
status=0
PCMAINT_DOS_DIR=$tmp/other "$pcmachine" run "$tmp/pc" --engine qemu coprotest --keys '' -- 2 </dev/null 2>"$tmp/err" ||
  status=$?
expected="pcmachine: $tmp/other/pcmaint-boot.img is missing (\$PCMAINT_DOS_DIR names the folder of the .COM files and pcmaint-boot.img)"
[ "$status" = 69 ] && [ "$(cat "$tmp/err")" = "$expected" ] || fail "with PCMAINT_DOS_DIR: $status $(cat "$tmp/err")"
echo "installed_run: the installed pcmachine ran from $dos"
