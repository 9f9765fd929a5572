#!/bin/bash
# Builds zerak as it is released (RelWithDebInfo) and benchmarks it against
# bash, tmux, GNU screen, dvtm and the bare pseudo-terminal.
#   bench/run.sh [--rounds N] [--quick] [other options of bench/zbench.py]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
profile=()
for argument in "$@"; do
    [ "$argument" = "--profile" ] && profile=(--profile)
done
bash "$root/scripts/dependencies.sh"
bash "$here/dependencies.sh" "${profile[@]}"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target zerak zcmd zhelp >/dev/null
exec python3 "$here/zbench.py" --zerak "$root/build/bin/zerak" "$@"
