#!/bin/sh
# The README's first steps as a new user takes them: ./start explains
# itself, the install step puts the programs on PATH, and each example of
# "Running the programs" runs as written (on a default machine of its own).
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
done

# The examples block that follows "Examples:".
awk '/^Examples:$/ { on = 1; next } on && /^```$/ { if (++fence == 2) exit; next } on && fence == 1' \
  "$src/README.md" >"$tmp/examples"
[ -s "$tmp/examples" ] || fail "no examples found in the README"
mkdir "$tmp/work"
while IFS= read -r example; do
  status=0
  (cd "$tmp/work" && PATH="$tmp/prefix/bin:$PATH" PCMAINT_MACHINE="$tmp/machine" \
     sh -c "$example" </dev/null >"$tmp/out" 2>"$tmp/err") || status=$?
  [ "$status" = 0 ] || fail "'$example' exits $status: $(cat "$tmp/err")"
done <"$tmp/examples"
echo "first steps: $(wc -l <"$tmp/examples") examples ran"
