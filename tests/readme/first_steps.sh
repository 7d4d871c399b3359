#!/bin/sh
# The README's first steps as a new user takes them: ./start explains
# itself, the install step puts the programs, their manual pages and their
# completions in place, and every example of the README runs as written.
# usage: first_steps.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "first_steps: $*" >&2; exit 1; }

"$src/start" --help >"$tmp/help" || fail "./start --help exits $?"
grep -q '^usage: ./start \[PROGRAM\] \[options\]$' "$tmp/help" || fail "./start --help: $(cat "$tmp/help")"
[ "$(head -n 1 "$tmp/help")" = "./start - build pcmaint and start one of its programs" ] ||
  fail "./start --help does not begin with what it does: $(head -n 1 "$tmp/help")"
"$src/start" -h | cmp -s - "$tmp/help" || fail "./start -h is not ./start --help"
version=$("$src/start" --version) || fail "./start --version exits $?"
echo "$version" | grep -Eq '^start \(pcmaint\) [0-9]+\.[0-9]+\.[0-9]+$' || fail "./start --version: $version"
status=0
"$src/start" nosuch 2>/dev/null || status=$?
[ "$status" = 64 ] || fail "./start nosuch exits $status"

# The install step as the README gives it, into a prefix of our own.
grep -q 'cmake --install build --prefix ~/.local' "$src/README.md" || fail "the README lost its install step"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || fail "cmake --install failed"
for p in diskprep setup coprotest pcmachine; do
  [ -x "$tmp/prefix/bin/$p" ] || fail "$p not installed"
  [ -f "$tmp/prefix/share/bash-completion/completions/$p" ] || fail "no completion installed for $p"
done
for page in man1/diskprep.1 man1/setup.1 man1/coprotest.1 man1/pcmachine.1 man5/pcmaint-machine.5; do
  [ -f "$tmp/prefix/share/man/$page" ] || fail "$page not installed"
done

# The README's table of host options has every option of the programs' help.
"$tmp/prefix/bin/coprotest" --help >"$tmp/help"
q='`'
for option in $(sed -n 's/^  \(-h\|--[a-z][a-z-]*\).*/\1/p' "$tmp/help" | sort -u); do
  grep -q "^| .*$q$option[$q ]" "$src/README.md" || fail "the README's table of host options lacks $option"
done

# And every command of pcmachine's help has its line in the README.
"$tmp/prefix/bin/pcmachine" --help | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | sort -u >"$tmp/commands"
[ -s "$tmp/commands" ] || fail "pcmachine --help lists no commands"
for command in $(cat "$tmp/commands"); do
  grep -q "^pcmachine $command " "$src/README.md" || fail "the README has no line of pcmachine $command"
done

# Every example of the README, on PATH as the install step puts them.
sh "$src/tests/readme/examples.sh" "$tmp/prefix/bin" "$src/README.md"
