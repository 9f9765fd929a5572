#!/bin/bash
# Builds zerak and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/dependencies.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec build/bin/zerak
