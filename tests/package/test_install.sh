#!/bin/bash
# `cmake --install` under a prefix of its own, as into ~/.local: the programs,
# the manual pages, the README and the licence land there, the manuals are
# found and read by man, and the installed zerak runs its lines through the
# zcmd installed beside it.
# Usage: test_install.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d /tmp/zerak-prefix-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/zcmd
bin/zerak
bin/zhelp
share/doc/zerak/LICENSE
share/doc/zerak/README.md
share/doc/zerak/copyright
share/man/man1/zcmd.1.gz
share/man/man1/zerak.1.gz
share/man/man1/zhelp.1.gz"
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
if [ "$installed" != "$expected" ]; then
    echo "FAIL: the install under $prefix holds:" >&2
    echo "$installed" >&2
    echo "instead of:" >&2
    echo "$expected" >&2
    exit 1
fi

"$prefix/bin/zerak" --version | grep -q '^zerak [0-9]' || { echo "FAIL: installed zerak --version" >&2; exit 1; }
for page in zerak zhelp zcmd; do
    found=$(man -M "$prefix/share/man" -w "$page")
    [ "$found" = "$prefix/share/man/man1/$page.1.gz" ] || { echo "FAIL: man finds $page at '$found'" >&2; exit 1; }
    MANWIDTH=80 man -M "$prefix/share/man" -P cat "$page" 2>/dev/null | grep -q "^NAME" ||
        { echo "FAIL: man cannot show $page(1)" >&2; exit 1; }
done

python3 "$here/drive_zerak.py" "$prefix/bin/zerak" "$prefix/bin/zcmd"
echo "install under a prefix: files, manuals and zcmd found"
