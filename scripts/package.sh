#!/bin/bash
# Builds Zerak's Debian package from this tree: a hardened release build in
# build-package/, installed for /usr and packed by CPack into
# build-package/zerak_VERSION_ARCH.deb, whose path it prints last.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencies.sh
build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DZERAK_HARDEN=ON -DZERAK_SANITIZE=OFF -DZERAK_FUZZ=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/zerak_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$(pwd)/$build"/zerak_*.deb
