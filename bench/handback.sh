#!/bin/bash
# What the hand-back of the environment, the file mode mask and the aliases
# costs a line, in this environment: the shell's side (the report's commands
# in zcmd's exit trap, against the folder's alone, timed in a loop of the
# shell itself) and zerak's side (bench_handback). The target: 50 us a line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target bench_handback >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/zerak-handback-XXXXXX")
trap 'rm -rf "$work"' EXIT
# /dev/shm where there is one: in memory, as zerak's report file is.
out=/dev/shm/zerak-handback-$$
[ -d /dev/shm ] || out=$work/out
/bin/sh -s "$out" "$work/report" <<'SCRIPT'
rounds=20000
exec 9>"$1"
folder() { { pwd; printf "\0%s\0" "$OLDPWD"; } >&9 2>/dev/null; }
state() {
    { pwd; printf "\0%s\0zerak-state 1\0" "$OLDPWD"; umask; printf "\0"; export -p; printf "\0"; alias
      printf "\0"; } >&9 2>/dev/null
}
time_of() {
    start=$(date +%s%N); i=0
    while [ $i -lt $rounds ]; do "$1"; i=$((i + 1)); done
    echo $(( ($(date +%s%N) - start) / rounds ))
}
folder_ns=$(time_of folder)
state_ns=$(time_of state)
printf "the shell's side: %d.%d us a line more than the folder's report alone (%d.%d us with it)\n" \
    $(( (state_ns - folder_ns) / 1000 )) $(( (state_ns - folder_ns) % 1000 / 100 )) \
    $(( state_ns / 1000 )) $(( state_ns % 1000 / 100 ))
state 9>"$2"
SCRIPT
rm -f "$out"
"$root/build/bin/bench_handback" "$work/report"
