#!/bin/bash
# The Debian packages Zerak needs to build and run, and with --tests to test.
set -euo pipefail
# musl-tools builds zcmd small and quick to start; libutf8proc-dev gives the stand-ins for characters CP437 lacks their Unicode decompositions; scdoc makes the manual pages; dpkg-dev's dpkg-shlibdeps gives the package its Depends.
packages=(g++ cmake ninja-build pkg-config libvterm-dev libutf8proc-dev libncurses-dev googletest libgtest-dev
          musl-tools python3 tmux faketime scdoc dpkg-dev)
if [ "${1:-}" = "--tests" ]; then
    # man-db and binutils read back the manuals and the programs' hardening.
    packages+=(clang libclang-rt-dev vim-tiny less man-db binutils)
fi
bash "$(dirname "$0")/install-packages.sh" "Zerak" "${packages[@]}"
