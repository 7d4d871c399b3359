#!/bin/sh
# person_run.sh PCMACHINE BUILD_DIR DOCS: a person's run in a terminal,
# driven through tmux: pcmachine opens diskprep in QEMU's curses display, keys reach it,
# the diskette's menu ends the run by switching the PC off (exit status 0),
# and a signal to pcmachine ends it with 128 + the signal; Bochs is refused
# in one line. The terminal is as before every time, nothing typed reaches
# the shell, and no scratch folder or emulator is left. Then the QEMU lines
# of the docs (DOCS: docs/emulators.md), typed as written, open the
# diskette's menu in the terminal, and its 0 ends them; on QEMU's ISA PC
# the 0 gives the message for a PC without power management.
set -eu
pcmachine=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(cd "$2" && pwd)
docs=$3
for p in tmux qemu-system-i386; do
  command -v $p >/dev/null || { echo "person_run: $p is not installed; skipped"; exit 0; }
done
tmp=$(mktemp -d)
sock=$tmp/tmux.sock
cleanup() { tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
trap "exit 1" INT TERM HUP
fail() {
  echo "person_run: $*" >&2
  echo "--- the pane:" >&2
  tmux -S "$sock" capture-pane -t person -p >&2 2>/dev/null || true
  exit 1
}
mkdir "$tmp/scratch" "$tmp/cwd"
"$pcmachine" create "$tmp/pc" >/dev/null

# The pane: a shell of its own, its scratch folders in $tmp/scratch.
tmux -S "$sock" new-session -d -s person -x 100 -y 30 -c "$tmp/cwd" \
  "env -i PATH=$PATH TERM=xterm TMPDIR=$tmp/scratch HOME=$tmp sh"

# wait_for TEXT [SECONDS]: until the pane shows TEXT.
wait_for() {
  n=0
  while ! tmux -S "$sock" capture-pane -t person -p | grep -qF -- "$1"; do
    n=$((n + 1))
    [ $n -le $((${2:-120} * 10)) ] || fail "no '$1' on the screen"
    sleep 0.1
  done
}
keys() { tmux -S "$sock" send-keys -t person "$@"; }

# start NAME [ENGINE]: stty before, the run (its pid in NAME.pid, its
# standard error in NAME.err), its status and stty after, then DONE-NAME
# (typed split, so that only its output shows it whole).
start() {
  rm -f "$tmp/$1.status"
  keys "clear; stty -a > $tmp/$1.before; sh -c 'echo \$\$ > $tmp/$1.pid; exec $pcmachine run $tmp/pc --engine ${2:-qemu} diskprep 2> $tmp/$1.err'; echo \$? > $tmp/$1.status; stty -a > $tmp/$1.after; clear; echo DO''NE-$1" Enter
}
# finish NAME STATUS: the run ended with STATUS, all as it was.
finish() {
  wait_for "DONE-$1"
  [ "$(cat "$tmp/$1.status")" = "$2" ] || fail "$1: exit status $(cat "$tmp/$1.status"), not $2"
  cmp -s "$tmp/$1.before" "$tmp/$1.after" || fail "$1: the terminal changed: $(diff "$tmp/$1.before" "$tmp/$1.after")"
  grep -q ' echo ' "$tmp/$1.after" && grep -q ' icanon ' "$tmp/$1.after" || fail "$1: no echo or icanon after"
  [ -z "$(ls -A "$tmp/scratch")" ] || fail "$1: left in the temporary folder: $(ls "$tmp/scratch")"
  ! pgrep -f "qemu-system-i386 .*$tmp/scratch" >/dev/null || fail "$1: an emulator runs on"
  [ -z "$(ls -A "$tmp/cwd" | grep -vx build)" ] || fail "$1: the shell ran what was typed: $(ls "$tmp/cwd")"
}

# diskprep in QEMU: its menu, a key and its answer, its end, the diskette's menu.
start menu
wait_for "FIXED DISK FORMAT MENU"
wait_for "Enter your choice:"
keys 1 Enter
wait_for "Enter new interleave number (1 - 16):"
keys 3 Enter
keys n Enter
wait_for "0 ----- Exit"
keys 0 Enter
wait_for "diskprep has ended; press a key for the menu."
keys x
wait_for "0   switch off  end the session and switch the PC off"
wait_for "Choice (0-3):"
# What a person types that is no entry stays in the PC: the menu beeps.
keys "touch typed" Enter
keys 0
finish menu 0

# A signal to pcmachine: SIGINT (130), SIGTERM (143), SIGHUP (129).
for sig in INT:130 TERM:143 HUP:129; do
  start "${sig%:*}"
  wait_for "Enter your choice:"
  kill -"${sig%:*}" "$(cat "$tmp/${sig%:*}.pid")"
  finish "${sig%:*}" "${sig#*:}"
done
# QEMU dying under the run: exit status 70, its end named.
start died
wait_for "Enter your choice:"
pkill -KILL -f "qemu-system-i386 .*$tmp/scratch"
finish died 70
[ "$(head -1 "$tmp/died.err")" = "pcmachine: qemu ended with signal 9" ] || fail "died: $(cat "$tmp/died.err")"

# A SIGKILL of pcmachine takes QEMU with it, which gives the terminal back;
# the scratch folder is left to the next run.
start killed
wait_for "Enter your choice:"
kill -KILL "$(cat "$tmp/killed.pid")"
wait_for "DONE-killed"
n=0
while pgrep -f "qemu-system-i386 .*$tmp/scratch" >/dev/null; do
  n=$((n + 1)); [ $n -le 1200 ] || fail "killed: QEMU runs on after pcmachine"; sleep 0.1
done
keys "stty -a > $tmp/killed.later; echo LA''TER-killed" Enter
wait_for "LATER-killed"
cmp -s "$tmp/killed.before" "$tmp/killed.later" || fail "killed: the terminal changed"
rm -rf "$tmp/scratch"/*

# DOSBox's window for a person (SDL's dummy video here): a signal to
# pcmachine ends it too.
if command -v dosbox >/dev/null; then
  keys "export DISPLAY=:0 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy" Enter
  start dosbox dosbox
  n=0
  while ! pgrep -f "dosbox -conf $tmp/scratch" >/dev/null; do
    n=$((n + 1)); [ $n -le 1200 ] || fail "dosbox: no DOSBox started"; sleep 0.1
  done
  kill -TERM "$(cat "$tmp/dosbox.pid")"
  finish dosbox 143
  ! pgrep -f "dosbox -conf $tmp/scratch" >/dev/null || fail "dosbox: DOSBox runs on"
fi

# Bochs cannot show the PC in a terminal: one line, before anything starts.
start bochs bochs
finish bochs 69
[ "$(cat "$tmp/bochs.err")" = "pcmachine: bochs cannot show the PC in a terminal (its debugger holds it): use --engine qemu, or give --keys to run bochs headless" ] ||
  fail "bochs: $(cat "$tmp/bochs.err")"
# The docs' lines, as a person types them: the diskette from the build's
# folder (build/ here links to the build), and an exported folder in ~/pc.
ln -s "$build" "$tmp/cwd/build"
keys "export HOME=$tmp PATH=$(dirname "$pcmachine"):\$PATH" Enter
line=$(grep -m 1 '^qemu-system-i386 -drive file=build/dos/pcmaint-boot.img' "$docs") || fail "no diskette line in $docs"
export_line=$(grep -m 1 '^pcmachine export ~/pc --for qemu --diskette > pc.sh$' "$docs") || fail "no export line in $docs"
paste_line=$(grep -m 1 '^sh -c "$(cat pc.sh) -display curses"$' "$docs") || fail "no pasted line in $docs"
doc=0
for typed in "$line" "$export_line; $paste_line"; do
  doc=$((doc + 1))
  keys "clear; stty -a > $tmp/doc$doc.before; $typed; echo \$? > $tmp/doc$doc.status; stty -a > $tmp/doc$doc.after; rm -f pc.sh; clear; echo DO''NE-doc$doc" Enter
  wait_for "Choice (0-3):"
  keys 0
  finish "doc$doc" 0
done
rm "$tmp/cwd/build"

# A PC without that power management (QEMU's ISA PC has no PCI BIOS): the
# menu's 0 says the PC may be switched off, and the PC waits.
keys "clear; qemu-system-i386 -machine isapc -m 4 -name isa-$tmp -drive file=$build/dos/pcmaint-boot.img,format=raw,if=floppy,readonly=on -boot a -nic none -display curses; clear; echo DO''NE-isa" Enter
wait_for "Choice (0-3):"
keys 0
wait_for "The PC may now be switched off."
pkill -TERM -f "isa-$tmp" || fail "isa: QEMU ended"
wait_for "DONE-isa"

echo "person_run: the person's runs ended as they should"
