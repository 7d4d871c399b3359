#!/usr/bin/env bash
# A Surface Analysis of 1024 x 16 x 17 in the terminal (tmux) against the
# same scan headless, so drawing is seen not to slow the work down: the
# processor time of each run, RUNS times in turn; the medians are shown.
#   bench/terminal_scan.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
diskprep=$build/diskprep/diskprep
pcmachine=$build/tools/pcmachine/pcmachine
dir=$(mktemp -d)
sock=pcmaint-bench-$$
trap 'tmux -L $sock kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT

"$pcmachine" create "$dir/m" --drive c=1024x16x17 >/dev/null
median() { sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'; }

# The processor time (task-clock, perf stat) of a whole run: menu, drive C, Y, the
# scan, Enter, Exit; the terminal's drawing is work of the same process,
# while waiting for the keys typed into tmux costs none.
cpu_of() { awk -F, '/task-clock/ { print $1 / 1000 }' "$1"; }

headless_once() {
  perf stat -x, -e task-clock -o "$dir/time" "$diskprep" --machine "$dir/m" \
    --keys '2<Enter>c<Enter>y<Enter><snap><Enter>0<Enter>' --screen "$dir/s.jsonl" >/dev/null 2>&1 || true
  grep -q 'GOOD TRACKS' "$dir/s.jsonl"
  cpu_of "$dir/time"
}

terminal_once() {
  rm -f "$dir/time"
  tmux -L "$sock" -f /dev/null new-session -d -s bench -x 80 -y 26 \
    "TERM=xterm-256color perf stat -x, -e task-clock -o $dir/time $diskprep --machine $dir/m; sleep 60"
  pane() { tmux -L "$sock" capture-pane -p -t bench; }
  until [[ "$(pane)" == *'Enter your choice'* ]]; do sleep 0.01; done
  tmux -L "$sock" send-keys -t bench 2 Enter c Enter
  # The program flushes type-ahead before its question: answer it when asked.
  until [[ "$(pane)" == *'To cancel,  enter N.'* ]]; do sleep 0.01; done
  tmux -L "$sock" send-keys -t bench y Enter
  until [[ "$(pane)" == *'GOOD TRACKS'* ]]; do sleep 0.01; done
  tmux -L "$sock" send-keys -t bench Enter
  until [[ "$(pane)" == *'Enter your choice'* ]]; do sleep 0.01; done
  tmux -L "$sock" send-keys -t bench 0 Enter
  until grep -q task-clock "$dir/time" 2>/dev/null; do sleep 0.01; done
  tmux -L "$sock" kill-server 2>/dev/null || true
  cpu_of "$dir/time"
}

h=() t=()
for ((i = 0; i < runs; i++)); do
  h+=("$(headless_once)")
  t+=("$(terminal_once)")
done
mh=$(printf '%s\n' "${h[@]}" | median)
mt=$(printf '%s\n' "${t[@]}" | median)
printf 'surface analysis of 1024 x 16 x 17 (16384 tracks), processor time, medians of %d runs\n' "$runs"
printf '  headless  %.3f s\n' "$mh"
printf '  terminal  %.3f s (tmux)\n' "$mt"
printf '  ratio     %.2f\n' "$(awk "BEGIN{print $mt / $mh}")"
