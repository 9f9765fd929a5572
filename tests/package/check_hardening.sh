#!/bin/bash
# Checks from the built programs that they carry the release hardening:
# zerak and zhelp position-independent with full RELRO (BIND_NOW), the stack
# protector and fortified C library calls (not in a Debug build, which has no
# optimisation for them); zcmd static, with the stack protector when it links
# a C library; no program with an executable stack; and, where the programs
# carry debug information, every compile unit of ours built with the stack
# protector, stack-clash protection (and -fcf-protection where asked).
# Usage: check_hardening.sh BIN_DIR [--zcmd-without-libc] [--cf-protection] [--without-fortify]
set -euo pipefail
bin=$1
shift
zcmd_without_libc=false
cf_protection=false
fortify=true
for option in "$@"; do
    case $option in
    --zcmd-without-libc) zcmd_without_libc=true ;;
    --cf-protection) cf_protection=true ;;
    --without-fortify) fortify=false ;;
    *) echo "check_hardening: unknown option $option" >&2; exit 2 ;;
    esac
done
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

symbols() { readelf --wide --symbols "$1" 2>/dev/null | awk '{print $8}' | sed 's/@.*//' | sort -u; }
has_symbol_table() { readelf --wide --sections "$1" | grep -q ' \.symtab '; }

for name in zerak zhelp; do
    program=$bin/$name
    readelf --file-header "$program" | grep -q 'Type: *DYN' || fail "$name is not position-independent (ELF type DYN)"
    readelf --wide --program-headers "$program" | grep -q GNU_RELRO || fail "$name has no GNU_RELRO segment"
    readelf --dynamic "$program" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' ||
        fail "$name is not bound at start (no BIND_NOW): only partial RELRO"
    readelf --dynamic "$program" | grep -q TEXTREL && fail "$name has text relocations"
    names=$(symbols "$program")
    grep -qx '__stack_chk_fail' <<<"$names" || fail "$name calls no __stack_chk_fail: no stack protector"
    if $fortify; then
        grep -Eqx '__[a-z0-9_]+_chk' <<<"$(grep -vx '__stack_chk_fail' <<<"$names")" ||
            fail "$name calls no fortified __*_chk function: no _FORTIFY_SOURCE"
    fi
    if $cf_protection && has_symbol_table "$program"; then
        objdump --disassemble=main "$program" | grep -A1 '<main>:' | grep -q endbr64 ||
            fail "$name's main does not begin with endbr64: no -fcf-protection"
    fi
done

program=$bin/zcmd
readelf --wide --program-headers "$program" | grep -q INTERP && fail "zcmd is not static"
readelf --file-header "$program" | grep -q 'Type: *EXEC' || fail "zcmd is not a static executable without PIE"
if ! $zcmd_without_libc && has_symbol_table "$program"; then
    grep -qx '__stack_chk_fail' <<<"$(symbols "$program")" || fail "zcmd has no stack protector"
fi

for name in zerak zhelp zcmd; do
    readelf --wide --program-headers "$bin/$name" | grep GNU_STACK | grep -q 'RWE' &&
        fail "$name has an executable stack"
done

# What the compiler recorded for each compile unit of ours (DW_AT_producer,
# in a build with debug information): the flags that leave no mark readelf
# can see, -fstack-clash-protection above all, also where one source file or
# target was built without them.
producers() {
    readelf --debug-dump=info "$1" 2>/dev/null |
        sed -n 's/.*DW_AT_producer *: *\((indirect string[^)]*): *\)\{0,1\}\(GNU C++.*\)$/\2 /p'
}
recorded_flags=(-fstack-protector-strong -fstack-clash-protection)
$cf_protection && recorded_flags+=(-fcf-protection)
for name in zerak zhelp zcmd; do
    units=$(producers "$bin/$name")
    [ -n "$units" ] || continue
    for flag in "${recorded_flags[@]}"; do
        # Without it: not given, given as -fno-..., or as -fcf-protection=none.
        without=$(grep -v -e " $flag[ =]" <<<"$units" || true)$'\n'$(grep -e " ${flag/#-f/-fno-}[ =]" -e " $flag=none " <<<"$units" || true)
        without=$(sed '/^$/d' <<<"$without")
        [ -z "$without" ] || fail "$name has $(wc -l <<<"$without") compile unit(s) built without $flag: $(head -n 1 <<<"$without")"
    done
    with_o0=$(grep -e " -O0 " <<<"$units" || true)
    if $fortify && [ -n "$with_o0" ]; then
        fail "$name has code built without optimisation, where the fortified calls do nothing"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "hardening: $failures check(s) failed for the programs in $bin" >&2
    exit 1
fi
echo "hardening: zerak and zhelp are PIE with full RELRO, stack protector and fortified calls; zcmd is static"
