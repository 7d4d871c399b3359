#!/bin/sh
# The user's COPROTST.COM runs under DOSBox headless: it prints its
# passes and "Test Successful" through DOS and ends with return code 0.
# Usage: smoke.sh DOS_DIR
set -eu
dos_dir=$1
command -v dosbox >/dev/null || { echo "dosbox is not installed"; exit 1; }
work=$(mktemp -d)
export HOME="$work"  # DOSBox writes its own settings under $HOME
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$dos_dir/COPROTST.COM" "$work/c/"
cat > "$work/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
cycles=max
[autoexec]
mount c "$work/c"
c:
COPROTST.COM > OUT.TXT
if errorlevel 1 echo failed > RC.TXT
if not errorlevel 1 echo passed > RC.TXT
exit
CONF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$work/dosbox.conf" -noconsole >"$work/log" 2>&1
tr -d '\r' < "$work/c/OUT.TXT" > "$work/out"
cat "$work/out"
grep -qx "Test Successful" "$work/out"
tr -d '\r ' < "$work/c/RC.TXT" | grep -qx passed
