#!/bin/bash
# Builds Zerak and runs all its tests: once as built, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/dependencies.sh --tests
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The Debian package: built, its files, Depends and hardening checked, and as
# root installed with apt-get, started and removed again.
bash tests/package/test_package.sh

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZERAK_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
# The sanitized programs run several times slower; half as many tests at once
# keeps the machine about as busy as the first pass.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$(( (jobs + 1) / 2 ))"

# The fuzz targets, each for a bounded time over its committed seed corpus.
FUZZ_SECONDS=${FUZZ_SECONDS:-60} bash tests/fuzz/run.sh
