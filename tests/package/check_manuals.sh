#!/bin/bash
# The built manual pages: each renders without a roff warning, and each has
# the sections a user looks for; zerak(1) covers every part of the shell.
# Usage: check_manuals.sh MAN_DIR (the build's man/ folder)
set -euo pipefail
man_dir=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

declare -A sections=(
    [zerak]="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|THE SCREEN|KEYS|QUEUED LINES|BRACKET GROUPS|THE DEL QUESTION|SWITCH WORDS|COMMAND INTERPRETER|ENVIRONMENT|EXIT STATUS|FILES|SEE ALSO"
    [zhelp]="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|ENVIRONMENT|EXIT STATUS|SEE ALSO"
    [zcmd]="NAME|SYNOPSIS|DESCRIPTION|ENVIRONMENT|EXIT STATUS|SEE ALSO"
)
for page in zerak zhelp zcmd; do
    roff=$man_dir/$page.1
    [ -s "$roff" ] && [ -s "$roff.gz" ] || { fail "$page(1) was not built in $man_dir"; continue; }
    warnings=$(groff -k -man -Tutf8 -ww -z "$roff" 2>&1)
    [ -z "$warnings" ] || fail "$page(1) renders with warnings: $warnings"
    cmp -s "$roff" <(gzip -dc "$roff.gz") || fail "$page.1.gz is not $page.1"
    text=$(MANWIDTH=80 man -l -P cat "$roff" 2>/dev/null)
    IFS='|' read -ra wanted <<<"${sections[$page]}"
    for section in "${wanted[@]}"; do
        grep -qx "$section" <<<"$text" || fail "$page(1) has no section $section"
    done
done
# What the shell's screen and words are, as a user meets them.
text=$(MANWIDTH=80 man -l -P cat "$man_dir/zerak.1" 2>/dev/null | tr -s ' \n' '  ')
for phrase in "80 columns by 25 rows" "Are you sure? (Y/N)" "/P, /PATH" "/T, /TIME" "/D, /DEL" "/C, /CLS" \
    "/S, /SET" "/X, /EXIT, DOFF, DEXIT" "?, HELP" "PRESS ANY KEY" "COMSPEC" "zcmd"; do
    grep -qF -- "$phrase" <<<"$text" || fail "zerak(1) does not say \"$phrase\""
done

if [ "$failures" -gt 0 ]; then
    echo "manuals: $failures check(s) failed" >&2
    exit 1
fi
echo "manuals: zerak(1), zhelp(1) and zcmd(1) render cleanly with all their sections"
