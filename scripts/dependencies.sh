#!/bin/bash
# The Debian packages Zerak needs to build and run, and with --tests to test.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libvterm-dev libncurses-dev googletest libgtest-dev
          musl-tools python3 tmux faketime)
if [ "${1:-}" = "--tests" ]; then
    packages+=(clang libclang-rt-dev vim-tiny less)
fi
bash "$(dirname "$0")/install-packages.sh" "Zerak" "${packages[@]}"
