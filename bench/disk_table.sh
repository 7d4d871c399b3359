#!/usr/bin/env bash
# The disk's speed against plain file I/O of the same image, as one table:
# each row runs diskprep (pcmaint) and its peer in turn, A B A B ..., and
# shows the medians of the wall-clock times and the median of the ratios
# pair by pair. Then the resident memory of the largest drive during a
# scan and a format.
#   bench/disk_table.sh [BUILD_DIR] [RUNS]
# Images of 1024 x 16 x 17 (136 MB) and 1024 x 16 x 63 (504 MB) filled
# with random data, in a temporary folder beside TMPDIR (about 1.3 GB).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
diskprep=$build/diskprep/diskprep
pcmachine=$build/tools/pcmachine/pcmachine
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scan_keys='2<Enter>c<Enter>y<Enter><snap><Enter>0<Enter>'
# With unreadable tracks the analysis asks whether to mark them: no.
scan_defects_keys='2<Enter>c<Enter>y<Enter><snap>n<Enter>0<Enter>'
conditional_keys='3<Enter>c<Enter>y<Enter><snap>n<Enter>0<Enter>'
unconditional_keys='4<Enter>c<Enter>y<Enter><snap>n<Enter>0<Enter>'

# machine NAME MODEL SECTORS [create options]: a folder with random data.
machine() {
  local name=$1 model=$2 sectors=$3
  shift 3
  "$pcmachine" create "$work/$name" --model "$model" --drive "c=1024x16x$sectors" "$@" >/dev/null
  head -c "$(stat -c %s "$work/$name/disk-c.img")" /dev/urandom >"$work/$name.random"
  cp "$work/$name.random" "$work/$name/disk-c.img"
}

# The image's data back to its random bytes (before each format run).
refill() { dd if="$work/$1.random" of="$work/$1/disk-c.img" bs=1M conv=notrunc status=none; }
# The image out of the page cache (before each cold run).
evict() { dd if="$work/$1/disk-c.img" iflag=nocache count=0 status=none; }

# seconds COMMAND...: the wall-clock time of one run.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'; }

# row TITLE PEER_NAME BEFORE -- PCMAINT_CMD... -- PEER_CMD...
# BEFORE runs before every single run (not timed): a refill or an evict.
row() {
  local title=$1 peer=$2 before=$3
  shift 4
  local a=() b=()
  while [[ $1 != -- ]]; do a+=("$1"); shift; done
  shift
  b=("$@")
  local ta=() tb=() ratios=()
  eval "$before"; seconds "${a[@]}" >/dev/null  # warm-up, not counted
  for ((i = 0; i < runs; i++)); do
    eval "$before"; ta+=("$(seconds "${a[@]}")")
    eval "$before"; tb+=("$(seconds "${b[@]}")")
    ratios+=("$(awk -v a="${ta[-1]}" -v b="${tb[-1]}" 'BEGIN { printf "%.3f\n", a / b }')")
  done
  local ma mb mr
  ma=$(printf '%s\n' "${ta[@]}" | median)
  mb=$(printf '%s\n' "${tb[@]}" | median)
  mr=$(printf '%s\n' "${ratios[@]}" | median)
  printf '| %s | %.0f ms | %s %.0f ms | %.2f |\n' "$title" "$(awk -v s="$ma" 'BEGIN{print s*1000}')" "$peer" \
    "$(awk -v s="$mb" 'BEGIN{print s*1000}')" "$mr"
}

echo "making the images ..." >&2
machine at17 FC 17
machine at63 FC 63
machine xt17 FE 17
defects=()
for ((i = 0; i < 1000; i++)); do defects+=(--defect "c:$((i * 1021 % 1023))/$((i % 16))"); done
machine at17d FC 17 "${defects[@]}"
# The same drive: at17's image and track store themselves (hard links), so
# that both sides read the same files, in the same state in the page cache
# after the rows before have written at17.
for f in disk-c.img disk-c.img.tracks; do ln -f "$work/at17/$f" "$work/at17d/$f"; done
rm "$work/at17d.random"
# The new images written out before the first row: a row must not run
# beside the writing back of 1.3 GB, and an image still dirty in the page
# cache cannot be evicted for the cold rows.
sync "$work"/*/disk-c.img

zero_write() { dd if=/dev/zero of="$1" bs=1M count="$(($(stat -c %s "$1") >> 20))" conv=notrunc status=none; }
# track_write IMAGE SECTORS: zeros in one write call a track, as the AT
# format's calls write them.
track_write() { dd if=/dev/zero of="$1" bs=$(($2 * 512)) count=$((1024 * 16)) conv=notrunc status=none; }
img() { echo "$work/$1/disk-c.img"; }

echo "| work | pcmaint | peer | ratio |"
echo "|---|---|---|---|"
for s in 17 63; do
  row "Surface Analysis, warm cache, $s sectors" "\`cat IMAGE\`" : -- \
    "$diskprep" --machine "$work/at$s" --keys "$scan_keys" -- cat "$(img "at$s")"
done
for s in 17 63; do
  row "Surface Analysis, cold cache, $s sectors" "\`cat IMAGE\`, equally cold" "evict at$s" -- \
    "$diskprep" --machine "$work/at$s" --keys "$scan_keys" -- cat "$(img "at$s")"
done
for s in 17 63; do
  row "AT unconditional format, $s sectors" "\`dd if=/dev/zero bs=$((s * 512)) conv=notrunc\`" "refill at$s" -- \
    "$diskprep" --machine "$work/at$s" --keys "$unconditional_keys" -- track_write "$(img "at$s")" "$s"
done
row "AT unconditional format after a \`cat\` of the image, 17 sectors" "the same \`dd bs=8704\`" \
  "refill at17; cat \"\$(img at17)\" >/dev/null" -- \
  "$diskprep" --machine "$work/at17" --keys "$unconditional_keys" -- track_write "$(img at17)" 17
row "AT unconditional format of a formatted image, 17 sectors" "the same \`dd bs=8704\`" : -- \
  "$diskprep" --machine "$work/at17" --keys "$unconditional_keys" -- track_write "$(img at17)" 17
row "XT (FEh) unconditional format, 17 sectors" "the same \`dd\`" "refill xt17" -- \
  "$diskprep" --machine "$work/xt17" --keys "$unconditional_keys" -- zero_write "$(img xt17)"
row "XT (FEh) conditional format, 17 sectors" "the same \`dd\`" "refill xt17" -- \
  "$diskprep" --machine "$work/xt17" --keys "$conditional_keys" -- zero_write "$(img xt17)"
sync "$work"/*/disk-c.img  # the formats' writes, out before the scans again
row "Surface Analysis with \`--trace FILE\` (all devices), 17 sectors" "the same run without trace" : -- \
  "$diskprep" --machine "$work/at17" --keys "$scan_keys" --trace "$work/trace.jsonl" -- \
  "$diskprep" --machine "$work/at17" --keys "$scan_keys"
# untraced_then_write: the run without trace, then the trace's bytes
# written into a file emptied first, in the trace's 64 KB calls.
untraced_then_write() {
  "$diskprep" --machine "$work/at17" --keys "$scan_keys"
  dd if=/dev/zero of="$work/trace-peer.jsonl" bs=64K count="$((($(stat -c %s "$work/trace.jsonl") + 65535) >> 16))" \
    status=none
}
row "Surface Analysis with \`--trace FILE\` (all devices), 17 sectors" \
  "the same run without trace, then \`dd bs=64K\` of as many bytes" : -- \
  "$diskprep" --machine "$work/at17" --keys "$scan_keys" --trace "$work/trace.jsonl" -- untraced_then_write
row "Surface Analysis with 1,000 read defects, 17 sectors" "the same drive without defects" : -- \
  "$diskprep" --machine "$work/at17d" --keys "$scan_defects_keys" -- \
  "$diskprep" --machine "$work/at17" --keys "$scan_keys"

# peak_memory KEYS: the largest anonymous and file-backed resident sizes
# of a diskprep run on the 1024 x 16 x 63 drive, sampled every 5 ms.
peak_memory() {
  "$diskprep" --machine "$work/at63" --keys "$1" >/dev/null 2>&1 &
  local pid=$! anon=0 file=0 a f
  while [[ -r /proc/$pid/status ]]; do
    a=$(awk '/^RssAnon/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    f=$(awk '/^RssFile/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [[ -n $a && $a -gt $anon ]] && anon=$a
    [[ -n $f && $f -gt $file ]] && file=$f
    sleep 0.005
  done
  wait "$pid" || true
  awk -v a="$anon" -v f="$file" \
    'BEGIN { printf "%.1f MB anonymous, %.1f MB of mapped image and program files (page cache)\n", a / 1024, f / 1024 }'
}
echo
echo "Resident memory, 1024 x 16 x 63:"
printf '  Surface Analysis       '; peak_memory "$scan_keys"
refill at63
printf '  Unconditional format   '; peak_memory "$unconditional_keys"
