#!/bin/sh
# links.sh SOURCE_DIR: every relative link of the README and the docs/
# pages names a file that is there, and its #anchor a heading of that
# file (as GitHub makes anchors of headings).
set -eu
src=$1
cd "$src"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# anchors FILE: the anchor of each heading outside code blocks, one a line.
anchors() {
  awk '/^```/ { code = !code; next }
       !code && /^#+ / {
         h = tolower($0); sub(/^#+ +/, "", h)
         gsub(/[^a-z0-9 _-]/, "", h); gsub(/ /, "-", h)
         n = seen[h]++; print (n ? h "-" n : h)
       }' "$1"
}

# The links outside code blocks: FILE<TAB>TARGET.
for f in README.md docs/*.md; do
  awk -v f="$f" '/^```/ { code = !code; next }
    !code { line = $0
      while (match(line, /\]\([^) ]+\)/)) {
        print f "\t" substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
      } }' "$f"
done >"$tmp/links"
[ -s "$tmp/links" ] || { echo "links: no links found"; exit 1; }

bad=0
while IFS="$(printf '\t')" read -r from target; do
  case $target in *://*|mailto:*) continue ;; esac
  path=${target%%#*}
  anchor=
  case $target in *#*) anchor=${target#*#} ;; esac
  if [ -n "$path" ]; then file=$(dirname "$from")/$path; else file=$from; fi
  if [ ! -e "$file" ]; then
    echo "$from: the link $target names no file"; bad=1; continue
  fi
  if [ -n "$anchor" ] && ! anchors "$file" | grep -qxF "$anchor"; then
    echo "$from: the link $target names no heading of $path"; bad=1
  fi
done <"$tmp/links"
[ "$bad" = 0 ] || exit 1
echo "links: the $(wc -l <"$tmp/links") links of the README and docs/ lead somewhere"
