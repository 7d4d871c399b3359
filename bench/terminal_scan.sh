#!/usr/bin/env bash
# What drawing in the terminal (tmux) adds to a Surface Analysis of
# 1024 x 16 x 17, against the same scan headless.
#
# The cost of a scan is the processor time (task-clock, perf stat) of a run
# with SCANS Surface Analyses (menu, 2, drive C, Y, the scan, Enter; then
# Exit) minus that of the same run without them (menu, Exit), divided by
# SCANS: the start and the end of a run, the curses session's start among
# them, are not the scan's, while its question and its result screen are.
# Both kinds run in a tmux pane of 80 x 26 and get each key only once the
# program waits for it (typed into tmux, or written into the headless
# run's standard input), looked for alike (see await_key_wait). Each round
# runs the four kinds in turn; the ratio is the median of the rounds'
# ratios.
#   bench/terminal_scan.sh [BUILD_DIR] [RUNS] [SCANS]
set -euo pipefail
build=${1:-build}
runs=${2:-21}
scans=${3:-5}
diskprep=$build/diskprep/diskprep
pcmachine=$build/tools/pcmachine/pcmachine
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$pcmachine" create "$dir/m" --drive c=1024x16x17 >/dev/null
printf '#!/bin/sh\necho $$ >%s/pid\nexec "$@"\n' "$dir" >"$dir/run"
chmod +x "$dir/run"
median() { sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'; }
cpu_of() { awk -F, '/task-clock/ { print $1 / 1000 }' "$1"; }

pane() { tmux -L "$sock" capture-pane -p -t bench; }
# start_pane ARGS: diskprep with these arguments in a new tmux pane of
# 80 x 26, under perf stat; a server of its own for each run (each runs in
# a subshell of its own), which the pane's end also ends. take_pid: its
# process id, once it runs, in $pid.
start_pane() {
  rm -f "$dir/time" "$dir/pid"
  sock=pcmaint-bench-$BASHPID
  tmux -L "$sock" -f /dev/null new-session -d -s bench -x 80 -y 26 \
    "TERM=xterm-256color perf stat -x, -e task-clock -o $dir/time $dir/run $diskprep --machine $dir/m ${1:-}; sleep 60"
}
take_pid() {
  until [[ -s $dir/pid ]]; do sleep 0.01; done
  pid=$(<"$dir/pid")
}
end_pane() {
  until grep -q task-clock "$dir/time" 2>/dev/null; do sleep 0.05; done
  tmux -L "$sock" kill-server 2>/dev/null || true
  cpu_of "$dir/time"
}

# await_key_wait [TEXT]: returns once the program waits for a key (asleep
# in its read of the terminal or of the pipe) and the pane shows TEXT.
# Both kinds look alike, at the same pace and with a look at the pane
# each, and are given the key by a tmux client each: a program that
# sleeps longer at its key waits spends more processor time on the same
# work, and that is not the drawing's. (Where the kernel hides the wait
# channel, the pane's text alone decides.)
await_key_wait() {
  local w screen
  for (( ; ; )); do
    w=$(cat /proc/"$pid"/wchan 2>/dev/null || true)
    if [[ $w == *pipe_read* || $w == wait_woken || $w == 0 || -z $w ]]; then
      screen=$(pane)
      [[ $screen == *"${1:-}"* ]] && return
    fi
    sleep 0.01
  done
}

# headless_once N: the same run headless, in a tmux pane as well, its keys
# on standard input through a pipe, each written once the program waits.
headless_once() {
  local keys=() k
  for ((k = 0; k < $1; k++)); do keys+=('2\rc\r' 'y\r' '\r'); done
  rm -f "$dir/s.jsonl" "$dir/keys"
  mkfifo "$dir/keys"
  start_pane "--screen $dir/s.jsonl <$dir/keys >/dev/null 2>&1"
  exec 7>"$dir/keys"
  take_pid
  for k in "${keys[@]}" '0\r'; do
    await_key_wait
    tmux -L "$sock" display-message -p '' >/dev/null
    printf "$k" >&7
  done
  exec 7>&-
  local cpu
  cpu=$(end_pane)
  grep -q 'Enter your choice: 0' "$dir/s.jsonl"
  echo "$cpu"
}

# terminal_once N: the same run drawn in the pane, keys typed into tmux.
terminal_once() {
  start_pane
  take_pid
  for ((k = 0; k < $1; k++)); do
    await_key_wait 'Enter your choice'
    tmux -L "$sock" send-keys -t bench 2 Enter c Enter
    # The program flushes type-ahead before its question: answer it when asked.
    await_key_wait 'To cancel,  enter N.'
    tmux -L "$sock" send-keys -t bench y Enter
    await_key_wait 'GOOD TRACKS ---------------- 16384'
    tmux -L "$sock" send-keys -t bench Enter
  done
  await_key_wait 'Enter your choice'
  tmux -L "$sock" send-keys -t bench 0 Enter
  end_pane
}

h0=() hn=() t0=() tn=() hs=() ts=() ratio=()
for ((i = 0; i < runs; i++)); do
  h0+=("$(headless_once 0)")
  hn+=("$(headless_once "$scans")")
  t0+=("$(terminal_once 0)")
  tn+=("$(terminal_once "$scans")")
  hs+=("$(awk "BEGIN{print (${hn[i]} - ${h0[i]}) / $scans}")")
  ts+=("$(awk "BEGIN{print (${tn[i]} - ${t0[i]}) / $scans}")")
  ratio+=("$(awk "BEGIN{print ${ts[i]} / ${hs[i]}}")")
done
med() { printf '%s\n' "$@" | median; }
printf 'surface analysis of 1024 x 16 x 17 (16384 tracks), processor time, medians of %d rounds\n' "$runs"
printf '             one scan    run without scans\n'
printf '  headless   %.4f s    %.4f s\n' "$(med "${hs[@]}")" "$(med "${h0[@]}")"
printf '  terminal   %.4f s    %.4f s (tmux)\n' "$(med "${ts[@]}")" "$(med "${t0[@]}")"
printf '  ratio      %.2f (median of the rounds; %d scans a run)\n' "$(med "${ratio[@]}")" "$scans"
