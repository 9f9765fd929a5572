#!/bin/bash
# Unpacks Debian's source of the installed libvterm into the folder given, so
# that the fuzz build compiles the emulator with the fuzzer's coverage and the
# sanitizers: without it the emulation target is blind inside the emulator.
# The source comes from the Debian archive the machine installs from, through
# a source list and apt state of the script's own (the system's are left
# alone); the version is the installed libvterm-dev's, so the headers agree.
# Does nothing when the folder already holds that version's source; exits
# non-zero when the source cannot be had (run.sh then fuzzes against the
# system's library and says so).
#   tests/fuzz/libvterm_source.sh FOLDER
set -euo pipefail
target=$1
version=$(dpkg-query -W -f '${Version}' libvterm-dev)
if [ -f "$target/.version" ] && [ "$(cat "$target/.version")" = "$version" ]; then
    exit 0
fi

# The archive and suite of the installed packages' own sources.
sources=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true)
uri=$(printf '%s\n' "$sources" | sed -n 's/^URIs: *\([^ ]*\).*/\1/p; s/^deb \(\[[^]]*\] \)\?\([^ ]*\) .*/\2/p' | grep -v security | head -n 1)
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$uri" ] && [ -n "$suite" ] || { echo "libvterm source: no Debian archive found in apt's sources" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' "$uri" "$suite" >"$work/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root" -qq)
apt-get "${apt_options[@]}" update >/dev/null
(cd "$work/download" && apt-get "${apt_options[@]}" source --download-only "libvterm=$version" >/dev/null)
rm -rf "$target"
mkdir -p "$(dirname "$target")"
# apt checked the files against the archive's signed index.
dpkg-source --no-check -x "$work"/download/libvterm_*.dsc "$target" >/dev/null
echo "$version" >"$target/.version"
echo "libvterm source: $version in $target"
