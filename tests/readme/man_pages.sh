#!/bin/sh
# The manual pages: each renders with man -l without a warning, its NAME
# line is the first line of the program's --help, and every option that
# --help lists is in its page; the folder's page names every key of a
# machine.toml. Then the examples of the pages run as written.
# usage: man_pages.sh SOURCE_DIR BUILD_DIR
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "man_pages: $*" >&2; exit 1; }
export LANG=C MANWIDTH=200  # wide: no line of a page is broken, no word hyphenated

render() {  # PAGE -> plain text on stdout
  man --warnings -l "$build/docs/man/$1" 2>"$tmp/warnings" | col -b
  [ ! -s "$tmp/warnings" ] || fail "$1: $(cat "$tmp/warnings")"
}

for p in diskprep setup coprotest pcmachine; do
  case $p in
    pcmachine) bin=$build/tools/pcmachine/pcmachine ;;
    *) bin=$build/$p/$p ;;
  esac
  render "$p.1" >"$tmp/page"
  [ -s "$tmp/page" ] || fail "$p.1 renders empty"
  "$bin" --help >"$tmp/help"
  first=$(head -n 1 "$tmp/help")
  name=$(sed -n '/^NAME$/{n;p;}' "$tmp/page" | sed 's/^ *//')
  [ "$name" = "$first" ] || fail "$p.1: NAME '$name' is not the help's first line '$first'"
  tr -s ' \n' '  ' <"$tmp/page" >"$tmp/flat"
  for option in $(grep -oE '(^|[ ,])(-h|--[a-z][a-z-]*)' "$tmp/help" | sed 's/^[ ,]//' | sort -u); do
    grep -qF -- "$option" "$tmp/flat" || fail "$p.1 lacks $option of its --help"
  done
  grep -q 'MIT licence' "$tmp/flat" || fail "$p.1 names no licence"
done

# Every command of pcmachine's page is in its help's list of commands.
"$build/tools/pcmachine/pcmachine" --help | sed -n '/^Commands:$/,/^$/p' >"$tmp/commands"
for command in $(sed -n 's/^\*pcmachine \([a-z-]*\)\*.*/\1/p' "$src/docs/man/pcmachine.1.scd" | sort -u); do
  grep -q "^  $command " "$tmp/commands" || fail "pcmachine --help lists no command $command among its Commands"
done

render pcmaint-machine.5 >"$tmp/page"
"$build/tools/pcmachine/pcmachine" create "$tmp/pc" --drive c=20x2x17 --defect c:1/1 >/dev/null
for key in $(sed -n 's/^\([a-z_]*\) = .*/\1/p; s/^\(\[\[*[a-z.]*\]*\]\).*/\1/p' "$tmp/pc/machine.toml" | sort -u); do
  grep -qF -- "$key" "$tmp/page" || fail "pcmaint-machine.5 lacks $key"
done

mkdir "$tmp/bin"
for p in diskprep setup coprotest; do ln -s "$build/$p/$p" "$tmp/bin/$p"; done
ln -s "$build/tools/pcmachine/pcmachine" "$tmp/bin/pcmachine"
sh "$src/tests/readme/examples.sh" "$tmp/bin" "$src"/docs/man/*-end.scd
echo "man pages: 5 rendered"
