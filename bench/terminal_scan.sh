#!/usr/bin/env bash
# A long Surface Analysis in the terminal (tmux) against the same scan
# headless, so drawing is seen not to slow the work down.
#   bench/terminal_scan.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
diskprep=$build/diskprep/diskprep
pcmachine=$build/tools/pcmachine/pcmachine
dir=$(mktemp -d)
sock=pcmaint-bench-$$
trap 'tmux -L $sock kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT

"$pcmachine" create "$dir/m" --drive c=1024x16x25 >/dev/null
now() { date +%s.%N; }

start=$(now)
"$diskprep" --machine "$dir/m" --keys '2<Enter>c<Enter>y<Enter><snap><Enter>0<Enter>' --screen "$dir/s.jsonl" >/dev/null
headless=$(awk "BEGIN{print $(now) - $start}")
grep -q 'GOOD TRACKS' "$dir/s.jsonl"

tmux -L "$sock" -f /dev/null new-session -d -s bench -x 80 -y 26 \
  "TERM=xterm-256color $diskprep --machine $dir/m; sleep 60"
pane() { tmux -L "$sock" capture-pane -p -t bench; }
until [[ "$(pane)" == *'Enter your choice'* ]]; do sleep 0.02; done
tmux -L "$sock" send-keys -t bench 2 Enter c Enter
# The program flushes type-ahead before its question: answer it when asked.
until [[ "$(pane)" == *'To cancel,  enter N.'* ]]; do sleep 0.02; done
start=$(now)
tmux -L "$sock" send-keys -t bench y Enter
until [[ "$(pane)" == *'GOOD TRACKS'* ]]; do sleep 0.02; done
terminal=$(awk "BEGIN{print $(now) - $start}")

printf 'surface analysis of 1024 x 16 x 25 (16384 tracks)\n'
printf '  headless  %.2f s (whole run, start-up included)\n' "$headless"
printf '  terminal  %.2f s (from the keys to the counts on screen)\n' "$terminal"
printf '  ratio     %.2f\n' "$(awk "BEGIN{print $terminal / $headless}")"
