#!/bin/bash
# The bash completion: a few completions as bash would ask for them.
# usage: completion.sh SOURCE_DIR
set -eu
src=$1
source "$src/host/pcmaint-completion.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
mkdir pc-one pc-two
: >keys.txt
failures=0

# expect "WORDS ..." "REPLY ...": the last word is the one being completed.
expect() {
    local line=$1 want=$2
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local f
    f=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$f"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    got=${got% }
    if [[ $got != "$want" ]]; then
        echo "completion: '$line' gives '$got', not '$want'" >&2
        failures=$((failures + 1))
    fi
}

expect "diskprep --ma" "--machine"
expect "setup --machine pc-" "pc-one pc-two"
expect "coprotest --trace-devices di" "disk"
expect "coprotest --trace-devices disk,p" "disk,port disk,printer"
expect "coprotest --keys-file ke" "keys.txt"
expect "coprotest -- 3 --" ""
expect "pcmachine " "--help --version -h cmos conformance create export run show tracks"
expect "pcmachine tr" "tracks"
expect "pcmachine show pc-o" "pc-one"
expect "pcmachine run pc-one --engine " "bochs dosbox qemu"
expect "pcmachine run pc-one --engine qemu co" "coprotest"
expect "pcmachine tracks pc-one --format " "json svg text"
expect "pcmachine cmos pc-one " "dump fix-checksum get import set"
expect "pcmachine create pc-one --fpu e" "emulated"
expect "pcmachine create pc-one --ke" "--keep-tail"
expect "pcmachine export pc-one --for " "bochs qemu"
expect "pcmachine conformance --engine " "all bochs dosbox qemu"
expect "pcmachine conformance pc-one --format " "json markdown text"
expect "pcmachine conformance --f" "--format"
expect "pcmachine conformance pc-one --format s" ""
expect "pcmachine export pc-one --d" "--diskette"
[ "$failures" = 0 ] || exit 1
echo "completion: every completion as expected"
