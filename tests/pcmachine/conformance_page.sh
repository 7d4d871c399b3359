#!/bin/sh
# conformance_page.sh PCMACHINE PAGE [--update]: the table of PAGE, between
# its two marker lines, is what `PCMACHINE conformance --engine all
# --format markdown` prints; with --update it is made so. Skipped (77)
# where one of the three emulators is not installed.
set -eu
pcmachine=$1
page=$2
for emulator in qemu-system-i386 bochs dosbox; do
  command -v "$emulator" >/dev/null || { echo "conformance_page: $emulator is not installed"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
begin='<!-- pcmachine conformance --engine all --format markdown: begin -->'
end='<!-- pcmachine conformance --engine all --format markdown: end -->'
"$pcmachine" conformance --engine all --format markdown --output "$tmp/table.md" 2>"$tmp/err" ||
  { echo "conformance_page: pcmachine conformance failed:"; cat "$tmp/err"; exit 1; }
grep -qxF "$begin" "$page" && grep -qxF "$end" "$page" || { echo "conformance_page: $page lacks its markers"; exit 1; }
# The page with the table between the markers replaced by the one printed.
awk -v begin="$begin" -v end="$end" -v table="$tmp/table.md" '
  $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
  $0 == end { skip = 0 }
  !skip { print }' "$page" >"$tmp/page.md"
if [ "${3:-}" = "--update" ]; then
  cp "$tmp/page.md" "$page"
  exit 0
fi
if ! diff -u "$page" "$tmp/page.md"; then
  echo "conformance_page: $page is not what pcmachine conformance prints (make it so: sh $0 $pcmachine $page --update)"
  exit 1
fi
