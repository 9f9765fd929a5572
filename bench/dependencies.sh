#!/bin/bash
# The Debian packages the benchmark needs beside Zerak's own: the subjects it
# compares zerak with and the tools it times them by (with --profile, the
# profilers too).
set -euo pipefail
packages=(python3 bash coreutils less procps tmux screen dvtm hyperfine)
if [ "${1:-}" = "--profile" ]; then
    packages+=(linux-perf valgrind)
fi
bash "$(dirname "$0")/../scripts/install-packages.sh" "The benchmark" "${packages[@]}"
