#!/usr/bin/env bash
# Checks a tool's manual page against its --help, as man shows the page:
# SYNOPSIS holds every usage form, each on a line of its own; OPTIONS
# lists every option of --help once, in its order, and nothing else as an
# option; EXAMPLES holds every example.
#
#   check-man-page.sh TOOL PAGE.1.gz
set -euo pipefail
tool=$1
page=$2
name=${tool##*/}
fail() {
    echo "check-man-page: $name: $*" >&2
    exit 1
}
command -v man >/dev/null || fail "man is not installed (scripts/install-build-deps.sh installs man-db)"

help=$("$tool" --help) || fail "--help failed"
# Wide enough that no usage form or entry wraps.
shown=$(MANWIDTH=1000 man -l "$page" 2>&1) || fail "man -l failed: $shown"

# A section of the page as man shows it: the lines after its heading, up to
# the next heading (a line that does not begin with a space).
section() {
    awk -v heading="$1" '
        /^[^ ]/ { inside = ($0 == heading); next }
        inside' <<<"$shown"
}
squeeze() {
    sed 's/^ *//; s/  */ /g; /^$/d'
}

# The usage forms of --help, continuation lines joined.
continuation=$(printf '%*s' $((7 + ${#name} + 1)) '')
help_forms=$(awk -v program="$name" -v more="$continuation" '
    /^(Usage: |       )/ && index(substr($0, 8), program " ") == 1 {
        if (form != "") print form
        form = substr($0, 8)
        next
    }
    form != "" && index($0, more) == 1 && substr($0, length(more) + 1, 1) != " " {
        form = form " " substr($0, length(more) + 1)
        next
    }
    { if (form != "") print form; form = ""; exit }' <<<"$help" | squeeze)
man_forms=$(section SYNOPSIS | squeeze)
[ -n "$help_forms" ] || fail "--help shows no usage form"
[ "$help_forms" = "$man_forms" ] ||
    fail "SYNOPSIS does not show the usage forms of --help, each on its own line:
$(diff <(echo "$help_forms") <(echo "$man_forms"))"

# The entries of --help's lists (two spaces, then the names up to two
# spaces), before its examples; and the entries under OPTIONS (seven spaces,
# then the names up to two spaces or the end).
help_entries=$(awk '/^Examples:/ { exit }
    /^  [^ ]/ { line = substr($0, 3); sub(/  .*/, "", line); print line }' <<<"$help")
man_entries=$(section OPTIONS | awk '/^       [^ ]/ {
    line = substr($0, 8); sub(/  .*/, "", line); print line }')
[ -n "$help_entries" ] || fail "--help lists no option"
[ "$help_entries" = "$man_entries" ] ||
    fail "OPTIONS does not list the options of --help, each once:
$(diff <(echo "$help_entries") <(echo "$man_entries"))"
duplicates=$(sort <<<"$man_entries" | uniq -d)
[ -z "$duplicates" ] || fail "OPTIONS lists more than once: $duplicates"

# The examples, continuation lines (after a backslash) joined.
join_examples() {
    awk '{ line = line $0 } /\\$/ { sub(/\\$/, "", line); next } { print line; line = "" }' | squeeze
}
help_examples=$(awk 'found && /^  / { print; next } found { exit } /^Examples:/ { found = 1 }' <<<"$help" |
    join_examples)
man_examples=$(section EXAMPLES | join_examples)
[ "$help_examples" = "$man_examples" ] ||
    fail "EXAMPLES does not hold the examples of --help, one by one:
$(diff <(echo "$help_examples") <(echo "$man_examples"))"
echo "check-man-page: $name: $(wc -l <<<"$man_forms") usage forms, $(wc -l <<<"$man_entries") options, $(wc -l <<<"$man_examples") examples"
