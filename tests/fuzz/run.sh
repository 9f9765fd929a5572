#!/bin/bash
# Builds the libFuzzer targets with clang in build-fuzz, the emulator (libvterm)
# compiled from Debian's source with coverage where the archive can be reached
# (libvterm_source.sh), and runs each for a bounded time (FUZZ_SECONDS, 60 by
# default) over its committed seed corpus and a scratch corpus, build-fuzz/corpus/<target>/, that keeps what each run
# reaches so that the next local run starts from there (FUZZ_FRESH=1 empties
# it first). The committed seeds are only read: on a fresh clone, as in CI,
# the scratch corpus starts empty and a run covers the seeds alone. Exits
# non-zero on any finding (crash, sanitizer report, broken invariant, hang,
# memory blow-up); the inputs that caused one are kept in
# build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-$root/build-fuzz}  # another folder only for trying the script out
targets=(fuzz_keys fuzz_editor fuzz_brackets fuzz_emulation fuzz_handback fuzz_render fuzz_command_run fuzz_plain_line)

for tool in clang clang++ cmake ninja; do
    command -v "$tool" >/dev/null || { echo "fuzz: $tool is missing" >&2; exit 2; }
done
# The emulator compiled from Debian's source, so that the emulation target
# sees its branches; without the source, the system's library, said so.
vterm_source=$build/libvterm-source
if ! bash "$root/tests/fuzz/libvterm_source.sh" "$vterm_source"; then
    echo "fuzz: libvterm's source could not be fetched; the emulator is fuzzed without coverage" >&2
    vterm_source=
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZERAK_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERAK_FUZZ_VTERM_SOURCE="$vterm_source" >/dev/null
cmake --build "$build" --target "${targets[@]}"

# The sanitizers' options of the sanitizer pass (test.sh), unless given.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=()
for target in "${targets[@]}"; do
    work=$scratch/$target
    findings=$build/findings/$target
    grown=$build/corpus/$target
    if [ "${FUZZ_FRESH:-0}" = 1 ]; then rm -rf "$grown"; fi
    mkdir -p "$work" "$findings" "$grown"
    echo "fuzz: $target for ${seconds}s ($(ls "$grown" | wc -l) inputs kept from earlier runs)"
    # -timeout: one input running 10 s is a hang; the editor and emulation
    # targets need inputs longer than the 4 KB default for key storms.
    if "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$grown" "$root/tests/fuzz/corpus/$target" \
        >"$work/log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units)' "$work/log" || true
    else
        failed+=("$target")
        echo "fuzz: $target FOUND A FAULT; its input is in $findings/" >&2
        grep -v -E '^#[0-9]+ +(NEW|REDUCE|pulse|RELOAD)' "$work/log" | tail -n 60 >&2
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: no findings"
