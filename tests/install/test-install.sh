#!/usr/bin/env bash
# Installs the build into a temporary prefix as a user would and runs the
# installed converter on the demo drum recording with no options: it must
# find the installed plug-in and the installed drum bank by its own place and
# give exactly the notes the build-tree converter gives with that bank named.
# The installed fitting tool must find the installed plug-in the same way and
# judge the drum bank as the build-tree one does; both tools have their
# manual pages.
#
# With "lv2" the LV2 bundle must be installed in lib/lv2 too.
#
#   test-install.sh CMAKE BUILD_DIR SOURCE_DIR RECORDING GROUND_TRUTH [lv2]
set -euo pipefail
cmake=$1
build=$2
source=$3
recording=$4
truth=$5
with_lv2=${6:-}

work=$(mktemp -d /tmp/qz-install-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
step=""
fail() {
    echo "test-install: FAILED in step '$step': $*" >&2
    exit 1
}
begin() {
    step=$1
    echo "test-install: $step"
}
# The summary line without its file names and speed: "50 notes in 9.500 s of
# audio (note 36: 10, ...)".
notes_of() {
    sed -n 's/^[^:]*: \([0-9]* notes in .*)\) -> .*/\1/p' <<<"$1"
}

begin "install into a temporary prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}
convert=$prefix/bin/qztympora-convert
fit=$prefix/bin/qztympora-fit
for file in lib/vst/QzTympora.so bin/qztympora-convert bin/qztympora-fit \
    share/man/man1/qztympora-convert.1.gz share/man/man1/qztympora-fit.1.gz \
    share/doc/qztympora/README.md share/doc/qztympora/LICENSE; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
if [ "$with_lv2" = lv2 ]; then
    for file in manifest.ttl qztympora.ttl presets.ttl qztympora.so qztympora_ui.so; do
        cmp -s "$build/lv2-path/qztympora.lv2/$file" "$prefix/lib/lv2/qztympora.lv2/$file" ||
            fail "lib/lv2/qztympora.lv2/$file is not installed"
    done
fi
# The README's links to the manual lead to its pages.
for link in $(grep -o '](docs/[^)]*)' "$source/README.md" | sed 's/^](//; s/)$//'); do
    cmp -s "$source/$link" "$prefix/share/doc/qztympora/$link" || fail "$link is not installed"
done
for tool in qztympora-convert qztympora-fit; do
    page=$(gzip -dc "$prefix/share/man/man1/$tool.1.gz") || fail "the manual page of $tool is no gzip file"
    grep -q '^\.SH NAME' <<<"$page" && grep -qF '\-\-plugin' <<<"$page" ||
        fail "the manual page of $tool is not its --help"
    ! grep -qF "$(sed 's/-/\\-/g' <<<"$build")" <<<"$page" || fail "the manual page of $tool names the build folder"
    bash "$source/tests/install/check-man-page.sh" "$prefix/bin/$tool" \
        "$prefix/share/man/man1/$tool.1.gz" || fail "the installed manual page of $tool"
done
for bank in "$source"/presets/*.fxb; do
    name=${bank##*/}
    cmp -s "$bank" "$prefix/share/qztympora/presets/$name" || fail "bank $name is not installed"
done
[ -x "$convert" ] || fail "the converter is not executable"
# The build tree's plug-in and banks must not be where the installed
# converter looks.
for tool in "$convert" "$fit"; do
    if grep -qF -e "$build/plugin" -e "$build/presets" -e "$source/presets" "$tool"; then
        fail "the installed ${tool##*/} holds a build-tree path"
    fi
done

begin "the expected notes: the build-tree converter with the drum bank named"
expected_run=$("$build/tools/qztympora-convert" "$recording" -o "$work/expected.mid" \
    --csv "$work/expected.csv" --bank "$source/presets/QzTympora-drums.fxb" -q) ||
    fail "the build-tree converter failed"
expected=$(notes_of "$expected_run")
[ -n "$expected" ] || fail "no summary from the build-tree converter: $expected_run"
case $expected in 0\ notes*) fail "the drum bank gives no notes: $expected" ;; esac
echo "  $expected"

# Runs the given converter on the recording with no options but --verbose
# and checks the notes and the settings report.
check_out_of_the_box() {
    local program=$1 root=$2
    rm -f "$work/out.mid" "$work/out.csv"
    local run
    run=$("$program" "$recording" -o "$work/out.mid" --csv "$work/out.csv" --verbose 2>"$work/err") || {
        cat "$work/err" >&2
        fail "$program failed"
    }
    [ "$(notes_of "$run")" = "$expected" ] || fail "$program gave '$run', expected '$expected'"
    cmp -s "$work/out.csv" "$work/expected.csv" || fail "$program gave other events than the bank"
    cmp -s "$work/out.mid" "$work/expected.mid" || fail "$program wrote another MIDI file"
    grep -qF "loaded the shipped drum bank $root/share/qztympora/presets/QzTympora-drums.fxb" \
        "$work/err" || fail "the settings report does not name the installed bank: $(cat "$work/err")"
    # The text is taken whole first: grep -q stops reading at the first
    # match, and a later write of the help would then fail the pipeline.
    local help
    help=$("$program" --help) || fail "$program --help failed"
    grep -qF "$root/lib/vst/QzTympora.so)" <<<"$help" ||
        fail "--help does not name the installed plug-in"
}

begin "run the installed converter with no options"
check_out_of_the_box "$convert" "$prefix"
echo "  $expected"

begin "the installed fitting tool judges the drum bank with the installed plug-in"
fit_help=$("$fit" --help) || fail "qztympora-fit --help failed"
grep -qF "$prefix/lib/vst/QzTympora.so)" <<<"$fit_help" ||
    fail "qztympora-fit --help does not name the installed plug-in"
judge() {
    "$1" "$recording" "$truth" --evaluate --bank "$source/presets/QzTympora-drums.fxb" --program 0 -q
}
expected_table=$(judge "$build/tools/qztympora-fit") || fail "the build-tree fitting tool failed"
table=$(judge "$fit" 2>"$work/err") || fail "the installed fitting tool failed: $(cat "$work/err")"
[ "$table" = "$expected_table" ] || fail "the installed fitting tool judged otherwise: $table"

begin "run it through a symbolic link from another folder"
mkdir -p "$work/elsewhere"
ln -s "$convert" "$work/elsewhere/qztympora-convert"
(cd "$work/elsewhere" && check_out_of_the_box ./qztympora-convert "$prefix")

begin "move the installed tree"
mv "$prefix" "$work/moved"
prefix=$work/moved
convert=$prefix/bin/qztympora-convert
check_out_of_the_box "$convert" "$prefix"

begin "--plugin still chooses the plug-in"
if "$convert" "$recording" -o "$work/x.mid" --plugin "$work/none.so" 2>"$work/err"; then
    fail "a missing --plugin did not fail"
fi
grep -qF "cannot load plug-in '$work/none.so'" "$work/err" || fail "unexpected error: $(cat "$work/err")"
mv "$prefix/lib/vst/QzTympora.so" "$work/QzTympora.so"
"$convert" "$recording" -o "$work/x.mid" --plugin "$work/QzTympora.so" >"$work/out" 2>"$work/err" ||
    fail "--plugin with the moved plug-in failed: $(cat "$work/err")"
[ "$(notes_of "$(cat "$work/out")")" = "$expected" ] || fail "--plugin run gave $(cat "$work/out")"
if "$convert" "$recording" -o "$work/x.mid" 2>"$work/err"; then
    fail "the converter ran without its installed plug-in"
fi
grep -qF "cannot load plug-in '$prefix/lib/vst/QzTympora.so'" "$work/err" ||
    fail "without the plug-in: $(cat "$work/err")"
mv "$work/QzTympora.so" "$prefix/lib/vst/QzTympora.so"

begin "without the installed bank"
mv "$prefix/share/qztympora/presets/QzTympora-drums.fxb" "$work/bank.fxb"
status=0
"$convert" "$recording" -o "$work/x.mid" 2>"$work/err" >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "exit status $status without the bank, expected 1"
grep -qF "QzTympora-drums.fxb" "$work/err" && grep -qF -- "--no-bank" "$work/err" ||
    fail "the error names neither the bank nor --no-bank: $(cat "$work/err")"
"$convert" "$recording" -o "$work/x.mid" --no-bank -q >/dev/null || fail "--no-bank failed"
echo "test-install: passed"
