#!/usr/bin/env bash
# Tests the packages as users get them (scripts/package.sh makes them):
#   - the Debian package: its files and dependencies, its copyright file
#     and changelog; lintian finds no error in it; apt resolves it; it is
#     unpacked into a throw-away root (dpkg -x), where the packaged converter,
#     with no options, gives the drum bank's notes on the demo recording, the
#     packaged fitting tool judges the bank with the packaged plug-in, and
#     Ardour, searching only the package's /usr/lib/vst, finds the plug-in
#     with its scanner, lists it and loads it on a running track;
#   - the Windows zip: both DLLs of the right width, the banks, the notes.
# Installs what it needs (as root, or through sudo).
#
#   scripts/test-package.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build=$repo/build
packages=$build/packages

step=""
fail() {
    echo "test-package: FAILED in step '$step': $*" >&2
    exit 1
}
begin() {
    step=$1
    echo "test-package: $step"
}
notes_of() {
    sed -n 's/^[^:]*: \([0-9]* notes in .*)\) -> .*/\1/p' <<<"$1"
}

begin "make the packages"
package_log=$(mktemp)
trap 'rm -f "$package_log"' EXIT
scripts/package.sh deb windows 2>&1 | tee "$package_log"
# Every step of the packaging says what it does and how long it took, so a
# first run that installs and builds for minutes is never silent.
for said in "building the plug-in, the tools and their manual pages" \
    "making the Debian package with CPack" "building the DLL in build-win32/" \
    "building the DLL in build-win64/" "making the zip with CPack"; do
    grep -q "^package: $said.* \.\.\.\$" "$package_log" || fail "package.sh did not say '$said'"
    grep -q "^package: $said.*: done in [0-9]* s\$" "$package_log" ||
        fail "package.sh did not say when '$said' was done"
done
scripts/install-packages.sh --no-recommends unzip file lintian
cmake --build build -j"$(nproc)" --target qztympora-demo-recording >/dev/null
debs=("$packages"/qztympora_*.deb)
zips=("$packages"/QzTympora-*-windows.zip)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one Debian package, found: ${debs[*]}"
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "expected one Windows zip, found: ${zips[*]}"
deb=${debs[0]}
zip=${zips[0]}

work=$build/package-test
rm -rf "$work"
mkdir -p "$work"

begin "check the Debian package's control data and files"
[ "$(dpkg-deb -f "$deb" Package)" = qztympora ] || fail "package name $(dpkg-deb -f "$deb" Package)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsndfile1 libstdc++6 libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort >"$work/files"
expected_files=(./usr/bin/qztympora-convert ./usr/bin/qztympora-fit ./usr/lib/vst/QzTympora.so
    ./usr/lib/lv2/qztympora.lv2/manifest.ttl ./usr/lib/lv2/qztympora.lv2/presets.ttl
    ./usr/lib/lv2/qztympora.lv2/qztympora.so ./usr/lib/lv2/qztympora.lv2/qztympora.ttl
    ./usr/lib/lv2/qztympora.lv2/qztympora_ui.so
    ./usr/share/doc/qztympora/LICENSE ./usr/share/doc/qztympora/README.md
    ./usr/share/doc/qztympora/copyright ./usr/share/doc/qztympora/changelog.Debian.gz
    ./usr/share/man/man1/qztympora-convert.1.gz ./usr/share/man/man1/qztympora-fit.1.gz)
for bank in presets/*.fxb presets/*.offsets; do
    expected_files+=("./usr/share/qztympora/presets/${bank##*/}")
done
for page in docs/*.md docs/editor-main-page.png; do
    expected_files+=("./usr/share/doc/qztympora/$page")
done
printf '%s\n' "${expected_files[@]}" | sort | diff -u - "$work/files" >&2 ||
    fail "the package holds other files than expected"
echo "  Depends: $depends"

begin "the copyright file and the changelog"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/qztympora/copyright >"$work/copyright"
head -n 1 "$work/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format: $(head -n 1 "$work/copyright")"
# The licence paragraph is the project's LICENSE, indented, empty lines as " .".
sed -n '/^License: /,$p' "$work/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$work/licence"
diff -u LICENSE "$work/licence" >&2 || fail "the copyright file does not carry LICENSE"
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/qztympora/changelog.Debian.gz | gzip -dc >"$work/changelog"
head -n 1 "$work/changelog" | grep -qF "qztympora ($version) " ||
    fail "the changelog's entry is not of version $version: $(head -n 1 "$work/changelog")"

begin "lintian finds no error"
# Warnings kept, each for its reason:
#   initial-upload-closes-no-bugs  the package is not made for the Debian
#                                  archive, so there is no ITP bug to close
#   maintscript-calls-ldconfig     CPack adds an ldconfig call for any shared
#                                  object below /usr/lib, the plug-in in
#                                  /usr/lib/vst too; it is harmless there
kept_warnings='initial-upload-closes-no-bugs|maintscript-calls-ldconfig'
# With --fail-on error lintian exits 0 unless it reports an error or fails.
lintian_status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/  /' || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or failed (exit status $lintian_status)"
! grep '^W: ' "$work/lintian.log" | grep -qvE "^W: qztympora: ($kept_warnings)( |$)" ||
    fail "lintian reports a warning not accounted for"

begin "apt resolves the package's dependencies"
# A simulated install: the machine stays as it is, but apt must find every
# dependency in the archive.
apt-get install -s -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get cannot install it"; }
grep -q '^Inst qztympora ' "$work/apt.log" || fail "apt-get would not install qztympora: $(cat "$work/apt.log")"

begin "unpack it into a throw-away root"
root=$work/root
dpkg -x "$deb" "$root"
plugin=$root/usr/lib/vst/QzTympora.so

begin "lv2info shows the packaged LV2 plug-in without error or warning"
scripts/install-packages.sh --no-recommends lilv-utils
# Only the package's LV2 folder: other bundles on the machine may warn.
LV2_PATH=$root/usr/lib/lv2 lv2info urn:qztympora:lv2:qztympora >"$work/lv2info.out" 2>"$work/lv2info.err" ||
    fail "lv2info failed: $(cat "$work/lv2info.err")"
[ ! -s "$work/lv2info.err" ] || fail "lv2info warns: $(cat "$work/lv2info.err")"
grep -q '^	Name: *QzTympora$' "$work/lv2info.out" || fail "lv2info does not name the plug-in"
echo "  $(grep -c '^	Port ' "$work/lv2info.out") ports"

begin "the packaged converter, with no options, gives the drum bank's notes"
recording=$build/demo/drums.wav
expected=$(notes_of "$("$build/tools/qztympora-convert" "$recording" -o "$work/expected.mid" \
    --bank presets/QzTympora-drums.fxb -q)")
[ -n "$expected" ] || fail "no summary from the build-tree converter"
got=$("$root/usr/bin/qztympora-convert" "$recording" -o "$work/packaged.mid" --verbose 2>"$work/convert.err") ||
    fail "the packaged converter failed: $(cat "$work/convert.err")"
[ "$(notes_of "$got")" = "$expected" ] || fail "the packaged converter gave '$got', expected '$expected'"
cmp -s "$work/packaged.mid" "$work/expected.mid" || fail "the packaged converter wrote another MIDI file"
grep -qF "loaded the shipped drum bank $root/usr/share/qztympora/presets/QzTympora-drums.fxb" \
    "$work/convert.err" || fail "the packaged converter did not load the packaged bank: $(cat "$work/convert.err")"
echo "  $expected"

begin "the packaged fitting tool judges the drum bank with the packaged plug-in"
truth=$build/demo/drums-groundtruth.csv
judge() {
    "$1" "$recording" "$truth" --evaluate --bank presets/QzTympora-drums.fxb --program 0 -q
}
expected_table=$(judge "$build/tools/qztympora-fit") || fail "the build-tree fitting tool failed"
table=$(judge "$root/usr/bin/qztympora-fit" 2>"$work/fit.err") ||
    fail "the packaged fitting tool failed: $(cat "$work/fit.err")"
[ "$table" = "$expected_table" ] || fail "the packaged fitting tool judged otherwise: $table"
fit_help=$("$root/usr/bin/qztympora-fit" --help) || fail "the packaged qztympora-fit --help failed"
grep -qF "$plugin)" <<<"$fit_help" || fail "the packaged fitting tool does not default to the packaged plug-in"

begin "install Ardour"
if ! command -v ardour7-lua >/dev/null || [ ! -x /usr/lib/ardour7/ardour-vst-scanner ]; then
    scripts/install-packages.sh --no-recommends ardour || fail "apt-get could not install ardour"
fi

begin "Ardour's scanner indexes every plug-in in the package's VST folder"
ardour=$work/ardour
mkdir -p "$ardour/home"
export HOME=$ardour/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
unset XDG_CONFIG_DIRS XDG_DATA_DIRS
config=$XDG_CONFIG_HOME/ardour7
cache=$XDG_CACHE_HOME/ardour7
mkdir -p "$config/scripts"
cp tests/ardour/qz-midi-capture.lua "$config/scripts/"
# Ardour searches only the installed folder, as it searches /usr/lib/vst on
# a system with the package installed.
export LXVST_PATH=$root/usr/lib/vst
# Ardour trusts a cache entry only if it is newer than the plug-in file.
find "$LXVST_PATH" -name '*.so' -exec touch -d "-5 seconds" {} +
find "$LXVST_PATH" -name '*.so' -print0 |
    xargs -0 env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f \
        >"$ardour/scan.log" 2>&1 || { cat "$ardour/scan.log" >&2; fail "the scanner exited with an error"; }
[ ! -s "$cache/vst2_x64_blacklist.txt" ] || fail "the scanner blacklisted the plug-in"
index=$(grep -lF "binary=\"$plugin\"" "$cache"/vst/*.v2i 2>/dev/null | head -n 1) || true
[ -n "$index" ] || { cat "$ardour/scan.log" >&2; fail "no cache entry for $plugin"; }
grep -q 'name="QzTympora"' "$index" || fail "the cache entry does not name QzTympora: $(cat "$index")"

begin "Ardour lists the installed plug-in and loads it on a track"
status=0
(cd "$ardour" && QZ_WORK=$ardour QZ_TEST_DIR=$repo/tests/ardour timeout 300 \
    ardour7-lua "$repo/tests/ardour/create-session.lua") >"$ardour/session.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    grep -v '^\[WARNING\]' "$ardour/session.log" >&2 || true
    fail "tests/ardour/create-session.lua failed (exit code $status); log: $ardour/session.log"
fi
grep '^  ' "$ardour/session.log" || true

begin "check the Windows zip"
unzip -q "$zip" -d "$work/zip"
top=$work/zip/$(basename "$zip" .zip)
[ -d "$top" ] || fail "the zip has no folder $(basename "$zip" .zip)"
(cd "$top" && find . -type f | sort) >"$work/zip-files"
expected_files=(./32-bit/QzTympora.dll ./64-bit/QzTympora.dll ./LICENSE.txt ./README-Windows.txt)
for bank in presets/*.fxb presets/*.offsets; do
    expected_files+=("./presets/${bank##*/}")
done
printf '%s\n' "${expected_files[@]}" | sort | diff -u - "$work/zip-files" >&2 ||
    fail "the zip holds other files than expected"
cmp -s "$top/32-bit/QzTympora.dll" build-win32/plugin/QzTympora.dll || fail "32-bit/QzTympora.dll is not build-win32's"
cmp -s "$top/64-bit/QzTympora.dll" build-win64/plugin/QzTympora.dll || fail "64-bit/QzTympora.dll is not build-win64's"
file -b "$top/32-bit/QzTympora.dll" | grep -q '^PE32 .*DLL.*Intel 80386' ||
    fail "32-bit/QzTympora.dll is $(file -b "$top/32-bit/QzTympora.dll")"
file -b "$top/64-bit/QzTympora.dll" | grep -q '^PE32+ .*DLL.*x86-64' ||
    fail "64-bit/QzTympora.dll is $(file -b "$top/64-bit/QzTympora.dll")"
for bank in presets/*.fxb presets/*.offsets; do
    cmp -s "$bank" "$top/presets/${bank##*/}" || fail "presets/${bank##*/} differs from the repository's"
done
grep -q 'VSTPlugins' "$top/README-Windows.txt" || fail "README-Windows.txt does not say where the DLLs go"
grep -q $'\r$' "$top/README-Windows.txt" || fail "README-Windows.txt has no Windows line ends"
echo "  $(unzip -Z1 "$zip" | grep -vc '/$') files in $(basename "$zip")"
echo "test-package: passed"
