#!/bin/bash
# Zerak's Debian package, built by scripts/package.sh: its files, its Depends
# line and the hardening of the programs in it; then, as root, installed with
# apt-get, started, its manuals read, and removed again without a trace.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=$(pwd)/tests/package
package=$(bash scripts/package.sh 2>"${TMPDIR:-/tmp}/zerak-package-build.log" | tail -n 1) ||
    { cat "${TMPDIR:-/tmp}/zerak-package-build.log" >&2; exit 1; }
echo "package: $package"
work=$(mktemp -d /tmp/zerak-package-XXXXXX)
installed_here=false
cleanup() {
    if $installed_here; then apt-get remove -y -qq zerak >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The files, exactly: programs, manuals, README and licence, nothing else.
expected="./usr/bin/zcmd
./usr/bin/zerak
./usr/bin/zhelp
./usr/share/doc/zerak/LICENSE
./usr/share/doc/zerak/README.md
./usr/share/doc/zerak/copyright
./usr/share/man/man1/zcmd.1.gz
./usr/share/man/man1/zerak.1.gz
./usr/share/man/man1/zhelp.1.gz"
files=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sort)
[ "$files" = "$expected" ] || fail "the package holds:"$'\n'"$files"$'\n'"instead of:"$'\n'"$expected"
listing=$(dpkg-deb --fsys-tarfile "$package" | tar -tv)
unreadable=$(awk 'substr($1, 8, 1) != "r" || substr($1, 9, 1) == "w"' <<<"$listing")
[ -z "$unreadable" ] || fail "files in the package not readable by all, or writable by all:"$'\n'"$unreadable"
strangers=$(grep -v ' root/root ' <<<"$listing" || true)
[ -z "$strangers" ] || fail "files in the package not root's:"$'\n'"$strangers"

# Depends as dpkg-shlibdeps computed it: the package of every shared library
# that zerak and zhelp link (libvterm and libtinfo among them) is named.
dpkg-deb --extract "$package" "$work/root"
depends=$(dpkg-deb --field "$package" Depends)
echo "Depends: $depends"
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
needed=$(for program in zerak zhelp; do
    readelf --dynamic "$work/root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u)
grep -q '^libvterm' <<<"$needed" && grep -q '^libtinfo' <<<"$needed" || fail "zerak links no libvterm or libtinfo"
for library in $needed; do
    # ldd names a library "name => path", the dynamic loader by its path alone.
    path=$(ldd "$work/root/usr/bin/zerak" "$work/root/usr/bin/zhelp" |
        awk -v l="$library" '$1 == l {print $3; exit} $1 ~ "/" l "$" {print $1; exit}')
    [ -n "$path" ] || fail "$library is not found on this machine"
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null) || fail "no package holds $path"
    owner=${owner%%:*}
    grep -qxF "$owner" <<<"$depended" || fail "Depends does not name $owner, which holds $library"
done
[ "$(dpkg-deb --field "$package" Package)" = zerak ] || fail "the package is not named zerak"
long=$(dpkg-deb --field "$package" Description | awk 'length > 80')
[ -z "$long" ] || fail "Description lines wider than 80 columns:"$'\n'"$long"
[ "$(dpkg-deb --field "$package" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"

# The programs as packed (stripped) still show their hardening.
zcmd_option=()
readelf --wide --symbols build-package/bin/zcmd | grep -q ' __stack_chk_fail$' || zcmd_option=(--zcmd-without-libc)
bash "$here/check_hardening.sh" "$work/root/usr/bin" "${zcmd_option[@]}"
bash "$here/check_hardening.sh" build-package/bin "${zcmd_option[@]}"

if [ "$(id -u)" -ne 0 ]; then
    echo "package: SKIPPED installing it: that needs root (apt-get install ./$(basename "$package"))"
    exit 0
fi
if dpkg-query -W -f='${Status}' zerak 2>/dev/null | grep -q "install ok installed"; then
    echo "package: SKIPPED installing it: a zerak package is installed already, and stays as it is"
    exit 0
fi

# Installed as a user would, on this machine. What was left behind is looked
# for by name, so that packages others install meanwhile do not count.
ours='zerak|zhelp|zcmd'
find /usr /etc /var/lib/dpkg -xdev 2>/dev/null | { grep -E "$ours" || true; } | sort >"$work/before"
installed_here=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >"$work/apt.log" 2>&1 ||
    fail "apt-get install failed:"$'\n'"$(cat "$work/apt.log")"
dpkg -L zerak | sort >"$work/owned"
[ "$(/usr/bin/zerak --version | head -n 1)" = "zerak $(dpkg-deb --field "$package" Version)" ] ||
    fail "the installed zerak --version says $(/usr/bin/zerak --version | head -n 1)"
for page in zerak zhelp zcmd; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page gives $(man -w "$page")"
    MANWIDTH=80 man -P cat "$page" 2>/dev/null | grep -q "^NAME" || fail "man $page shows nothing"
done
python3 "$here/drive_zerak.py" /usr/bin/zerak /usr/bin/zcmd

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zerak >"$work/apt.log" 2>&1 ||
    fail "apt-get remove failed:"$'\n'"$(cat "$work/apt.log")"
installed_here=false
find /usr /etc /var/lib/dpkg -xdev 2>/dev/null | { grep -E "$ours" || true; } | sort >"$work/after"
left=$(comm -13 "$work/before" "$work/after")
[ -z "$left" ] || fail "apt-get remove zerak left behind:"$'\n'"$left"
while read -r path; do
    case $path in
    /usr/share/doc/zerak* | */zerak* | */zhelp* | */zcmd*) [ -e "$path" ] && fail "apt-get remove left $path" ;;
    esac
done <"$work/owned"
status=$(dpkg-query -W -f='${Status}' zerak 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] || fail "dpkg still holds zerak: $status"
echo "package: built, installed with apt-get, started, its manuals read, removed without a trace"
