#!/usr/bin/env bash
# Checks the README and the manual in docs/: the README stays a short front
# door (at most 120 lines), and every link between the pages leads to a file
# that exists and, with a #part, to a heading of that page.
#
#   check-docs.sh SOURCE_DIR
set -euo pipefail
source=$1
fail() {
    echo "check-docs: $*" >&2
    exit 1
}
lines=$(wc -l <"$source/README.md")
[ "$lines" -le 120 ] || fail "README.md has $lines lines: keep it at most 120, the rest in docs/"

# A heading's anchor as Markdown renderers make it: lower case, spaces as
# hyphens, other punctuation left out.
anchors_of() {
    sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" |
        tr '[:upper:]' '[:lower:]' | sed 's/`//g; s/[^a-z0-9 _-]//g; s/ /-/g'
}
checked=0
for page in "$source/README.md" "$source"/docs/*.md; do
    folder=$(dirname "$page")
    # Links outside code spans: [text](target).
    while IFS= read -r target; do
        case $target in
        http://* | https://* | mailto:*) continue ;;
        esac
        file=${target%%#*}
        part=${target#"$file"}
        part=${part#\#}
        [ -n "$file" ] && path=$folder/$file || path=$page
        [ -e "$path" ] || fail "${page#"$source"/} links to $target, which does not exist"
        if [ -n "$part" ]; then
            anchors_of "$path" | grep -qx -- "$part" ||
                fail "${page#"$source"/} links to $target: ${path#"$source"/} has no such heading"
        fi
        checked=$((checked + 1))
    done < <(sed 's/`[^`]*`//g' "$page" | grep -o '\](\([^)]*\))' | sed 's/^](//; s/)$//')
done
echo "check-docs: README.md has $lines lines; $checked links lead to their pages"
