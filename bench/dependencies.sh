#!/bin/bash
# The Debian packages the benchmark needs beside Zerak's own: the subjects it
# compares zerak with and the tools it times them by. Installs the missing
# ones when run as root; otherwise names them and fails.
set -euo pipefail
packages=(python3 bash coreutils tmux screen dvtm hyperfine)
if [ "${1:-}" = "--profile" ]; then
    packages+=(linux-perf valgrind)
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
    echo "The benchmark needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
