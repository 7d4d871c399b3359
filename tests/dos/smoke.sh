#!/bin/sh
# The user's .COM files run under DOSBox headless: COPROTST.COM prints its
# passes and "Test Successful" through DOS and ends with return code 0;
# DISKPREP.COM shows its menu and ends on "0" read from redirected input.
# Only the test copies in test/ take keys from a script.
# Usage: smoke.sh DOS_DIR
set -eu
dos_dir=$1
command -v dosbox >/dev/null || { echo "dosbox is not installed"; exit 1; }
# The user's copies hold nothing of the test copies' script link.
for com in DISKPREP SETUP COPROTST; do
  if grep -q PCKEYS "$dos_dir/$com.COM"; then echo "$com.COM holds the script link"; exit 1; fi
  grep -q PCKEYS "$dos_dir/test/$com.COM" || { echo "test/$com.COM lacks the script link"; exit 1; }
done
work=$(mktemp -d)
export HOME="$work"  # DOSBox writes its own settings under $HOME
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$dos_dir/COPROTST.COM" "$dos_dir/DISKPREP.COM" "$work/c/"
printf '0\r\n' > "$work/c/IN.TXT"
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
DISKPREP.COM < IN.TXT > MENU.TXT
if errorlevel 1 echo failed > RC2.TXT
if not errorlevel 1 echo passed > RC2.TXT
exit
CONF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$work/dosbox.conf" -noconsole >"$work/log" 2>&1
tr -d '\r' < "$work/c/OUT.TXT" > "$work/out"
cat "$work/out"
grep -qx "Test Successful" "$work/out"
tr -d '\r ' < "$work/c/RC.TXT" | grep -qx passed
tr -d '\r' < "$work/c/MENU.TXT" > "$work/menu"
cat "$work/menu"
grep -qx "FIXED DISK FORMAT MENU" "$work/menu"
grep -q "^Enter your choice: 0" "$work/menu"
tr -d '\r ' < "$work/c/RC2.TXT" | grep -qx passed
