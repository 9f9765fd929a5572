#!/bin/bash
# The Debian packages Zerak needs to build, run and test. Installs the
# missing ones when run as root; otherwise names them and fails.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libvterm-dev libncurses-dev googletest libgtest-dev
          python3 tmux faketime)
if [ "${1:-}" = "--tests" ]; then
    packages+=(clang libclang-rt-dev vim-tiny less)
fi
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
else
    echo "Zerak needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
