# Bash completion for diskprep, setup, coprotest and pcmachine: commands,
# options and their values (engines, programs, trace devices, formats).
# Installed under each program's name in share/bash-completion/completions.

_pcmaint_reply() {  # WORD CANDIDATES...
    local cur=$1
    shift
    COMPREPLY=($(compgen -W "$*" -- "$cur"))
    return 0
}

# The comma list of --trace-devices: the devices after the last comma.
_pcmaint_devices() {
    local cur=$1 done=
    [[ $cur == *,* ]] && done=${cur%,*},
    local d
    COMPREPLY=()
    for d in video dos kbd disk printer clock port fpu msw system; do
        [[ ,$done == *,$d,* ]] && continue
        [[ $d == "${cur##*,}"* ]] && COMPREPLY+=("$done$d")
    done
    [[ ${#COMPREPLY[@]} -gt 0 ]] && { compopt -o nospace 2>/dev/null || :; }
    return 0
}

_pcmaint_program() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && { COMPREPLY=(); return 0; }  # the command tail
    done
    case $prev in
        --machine) COMPREPLY=($(compgen -d -- "$cur")); return 0 ;;
        --keys-file | --screen | --trace) COMPREPLY=($(compgen -f -- "$cur")); return 0 ;;
        --trace-devices) _pcmaint_devices "$cur"; return 0 ;;
        --keys | --clock) COMPREPLY=(); return 0 ;;
    esac
    _pcmaint_reply "$cur" --machine --keys --keys-file --screen --trace --trace-devices --clock --help --version -h --
}

_pcmaint_pcmachine() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command=${COMP_WORDS[1]:-}
    if ((COMP_CWORD == 1)); then
        _pcmaint_reply "$cur" create show cmos tracks export run conformance --help --version -h
        return 0
    fi
    if ((COMP_CWORD == 2)) && [[ $command != conformance || $cur != -* ]]; then  # the folder
        COMPREPLY=($(compgen -d -- "$cur"))
        return 0
    fi
    case $prev in
        --output | --keys-file | --screen | --expect | --diskette) COMPREPLY=($(compgen -f -- "$cur")); return 0 ;;
        --drive) [[ $command == tracks ]] && _pcmaint_reply "$cur" c d || _pcmaint_reply "$cur" c= d=; return 0 ;;
        --format)
            [[ $command == conformance ]] && _pcmaint_reply "$cur" text markdown json || _pcmaint_reply "$cur" text json svg
            return 0 ;;
        --for) _pcmaint_reply "$cur" qemu bochs; return 0 ;;
        --engine)
            [[ $command == conformance ]] && _pcmaint_reply "$cur" dosbox qemu bochs all ||
                _pcmaint_reply "$cur" dosbox qemu bochs
            return 0 ;;
        --video) _pcmaint_reply "$cur" color mono; return 0 ;;
        --fpu) _pcmaint_reply "$cur" host emulated none; return 0 ;;
        --fault)
            _pcmaint_reply "$cur" compare-unordered stack-top-stuck unmasked-invalid unmasked-zero-divide \
                busy-stuck error-summary-stuck
            return 0 ;;
        --printer) _pcmaint_reply "$cur" ready offline paper-out fails-after:; return 0 ;;
        --image) COMPREPLY=(); return 0 ;;
        --model | --rom-byte | --cpu-mhz | --defect | --interleave | --mark-bad | --keys | --clock)
            COMPREPLY=(); return 0 ;;
    esac
    case $command in
        create)
            _pcmaint_reply "$cur" --model --rom-byte --cpu-mhz --video --fpu --fault --printer --drive --defect \
                --image --keep-tail --interleave --unformatted --mark-bad ;;
        cmos)
            if ((COMP_CWORD == 3)); then
                _pcmaint_reply "$cur" get set dump fix-checksum import
            elif [[ ${COMP_WORDS[3]} == import ]] && ((COMP_CWORD == 4)); then
                COMPREPLY=($(compgen -f -- "$cur"))
            else
                COMPREPLY=()
            fi ;;
        tracks) _pcmaint_reply "$cur" --drive --format --output ;;
        export) _pcmaint_reply "$cur" --for --diskette --output ;;
        conformance) _pcmaint_reply "$cur" --engine --format --output --expect ;;
        run)
            local i
            for ((i = 3; i < COMP_CWORD; i++)); do
                [[ ${COMP_WORDS[i]} == -- ]] && { COMPREPLY=(); return 0; }
            done
            _pcmaint_reply "$cur" --engine --keys --keys-file --screen --clock --write diskprep setup coprotest -- ;;
        *) COMPREPLY=() ;;
    esac
    return 0
}

complete -o filenames -F _pcmaint_program diskprep setup coprotest
complete -o filenames -F _pcmaint_pcmachine pcmachine
