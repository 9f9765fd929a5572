#!/bin/bash
# What Tab and the history search cost: the editor's own work over the
# in-memory console (bench_editor_keys: Tab among 100,000 names, Ctrl-R and F8
# over 10,000 lines), and the POSIX look-up of a real folder of 100,000 files
# (bench_folder_listing). The folder is made under TMPDIR and removed after.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target bench_editor_keys bench_folder_listing >/dev/null
"$root/build/bin/bench_editor_keys"
work=$(mktemp -d "${TMPDIR:-/tmp}/zerak-names-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && seq 100000 199999 | sed 's/^/file/; s/$/.txt/' | xargs touch)
"$root/build/bin/bench_folder_listing" "$work"
