#!/bin/sh
# Runs the examples of documentation files as written: each line of the
# fenced block that follows a line "Examples...:", in a fresh working
# folder, with the programs of BIN_DIR on PATH and a default machine of our own
# that no example may change. An example that needs an emulator is skipped,
# saying so, where that emulator is not installed or the build made no DOS
# programs to run on it (the sanitizer build makes none).
# usage: examples.sh BIN_DIR FILE...
set -eu
bin=$(cd "$1" && pwd)
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "examples: $*" >&2; exit 1; }

mkdir "$tmp/work"
ran=0
for file in "$@"; do
  awk '/^Examples.*:$/ { on = 1; next }
       on && /^```/ { if (fence) { on = 0; fence = 0 } else fence = 1; next }
       on && fence' "$file" >"$tmp/examples"
  [ -s "$tmp/examples" ] || fail "no examples in $file"
  while IFS= read -r example; do
    [ -n "$example" ] || continue
    engine=$(echo "$example" | sed -n 's/.*--engine \([a-z]*\).*/\1/p')
    case $engine in
      qemu) need=qemu-system-i386 ;;
      *) need=$engine ;;
    esac
    if [ -n "$need" ] && ! command -v "$need" >/dev/null; then
      echo "examples: skipped (no $need installed): $example"
      continue
    fi
    if [ -n "$need" ] && [ ! -d "$bin/../share/pcmaint/dos" ]; then
      echo "examples: skipped (this build made no DOS programs): $example"
      continue
    fi
    status=0
    (cd "$tmp/work" && PATH="$bin:$PATH" PCMAINT_MACHINE="$tmp/default" sh -c "$example" \
       </dev/null >"$tmp/out" 2>"$tmp/err") || status=$?
    [ "$status" = 0 ] || fail "$(basename "$file"): '$example' exits $status: $(cat "$tmp/err")"
    ran=$((ran + 1))
  done <"$tmp/examples"
done
[ ! -e "$tmp/default" ] || fail "an example made or changed the default machine"
echo "examples: $ran ran"
