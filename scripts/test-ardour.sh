#!/usr/bin/env bash
# Proves the built plug-in in a real host: Ardour 7, headless, with its dummy
# audio backend. Ardour's scanner indexes QzTympora.so, and the Lua scripts in
# tests/ardour/ load it on an audio track, export drum recordings offline,
# check the MIDI notes against the recordings' ground truth and the converter's,
# record the plug-in's MIDI output on a MIDI track as a musician does and
# check the recorded notes' places in the session against the hits,
# select a factory program from Ardour's preset list, check the
# "Filtered" audio, and save and restore the plug-in's state through Ardour;
# then the LV2 bundle (build/lv2-path): listed, loaded, its presets, a session
# saved and restored, and its notes with three programs those of the VST 2
# module, through a save and reload with its state.
#
# Usage: scripts/test-ardour.sh [BUILD_DIR]   (default: build)
# BUILD_DIR must hold a finished build (plugin/QzTympora.so and
# tools/qztympora-drumgen and qztympora-convert). Installs Debian's ardour package if needed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" 2>/dev/null && pwd) || {
    echo "test-ardour: build directory '${1:-$repo/build}' not found" >&2
    exit 1
}
cd "$repo"
tests=$repo/tests/ardour

step=""
fail() {
    echo "test-ardour: FAILED in step '$step': $*" >&2
    exit 1
}
begin() {
    step=$1
    echo "test-ardour: $step"
}

begin "find the build"
plugin=$build/plugin/QzTympora.so
drumgen=$build/tools/qztympora-drumgen
convert=$build/tools/qztympora-convert
[ -f "$plugin" ] || fail "$plugin not found"
[ -x "$drumgen" ] || fail "$drumgen not found"
[ -x "$convert" ] || fail "$convert not found"

begin "install Ardour"
if ! command -v ardour7-lua >/dev/null || [ ! -x /usr/lib/ardour7/ardour-vst-scanner ]; then
    "$repo/scripts/install-packages.sh" --no-recommends ardour || fail "apt-get could not install ardour"
fi
command -v ardour7-lua >/dev/null || fail "the ardour package has no ardour7-lua"

# Everything Ardour writes goes below a fresh HOME in the build tree.
work=$build/ardour-test
rm -rf "$work"
mkdir -p "$work/home" "$work/vst" "$work/export"
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
unset XDG_CONFIG_DIRS XDG_DATA_DIRS
config=$XDG_CONFIG_HOME/ardour7
cache=$XDG_CACHE_HOME/ardour7
mkdir -p "$config/scripts" "$config/export"
cp "$tests/qz-midi-capture.lua" "$config/scripts/"
cp "$tests/qz-float.format" "$tests/qz-float.preset" "$config/export/"

begin "scan QzTympora.so with Ardour's VST scanner"
# Ardour trusts a cache entry only if the plug-in file is older than the
# cache file, in whole seconds; a scan that crashes puts the file on the
# blacklist. The copy keeps the build's own file untouched.
cp "$plugin" "$work/vst/QzTympora.so"
touch -d "-5 seconds" "$work/vst/QzTympora.so"
rm -f "$cache/vst2_x64_blacklist.txt"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f "$work/vst/QzTympora.so" \
    >"$work/scan.log" 2>&1 || { cat "$work/scan.log" >&2; fail "the scanner exited with an error"; }
[ ! -s "$cache/vst2_x64_blacklist.txt" ] || fail "the scanner blacklisted the plug-in"
index=$(grep -l "QzTympora.so" "$cache"/vst/*.v2i 2>/dev/null | head -n 1) || true
[ -n "$index" ] || { cat "$work/scan.log" >&2; fail "the scanner wrote no cache entry"; }
grep -q 'name="QzTympora"' "$index" || fail "the cache entry does not name QzTympora: $(cat "$index")"
grep -q 'n_midi_outputs="1"' "$index" || fail "Ardour sees no MIDI output: $(cat "$index")"

begin "generate the drum recording"
"$drumgen" "$work/drums.wav" "$work/drums-groundtruth.csv" >/dev/null || fail "qztympora-drumgen failed"

begin "convert it with the drum bank's program 1 (\"Full mix\")"
# The notes as a host gets them from the plug-in: the recording at its own
# level, each note where its band triggered (latency compensated).
"$convert" "$work/drums.wav" -o "$work/full-mix.mid" --csv "$work/full-mix.csv" \
    --plugin "$plugin" --bank "$repo/presets/QzTympora-drums.fxb" --program 1 \
    --no-level --no-attack -q >/dev/null || fail "qztympora-convert failed"
# The VST 2 module's notes with two more programs, for the LV2 face's exports.
for program in 2 3; do
    "$convert" "$work/drums.wav" -o "$work/program-$program.mid" --csv "$work/program-$program.csv" \
        --plugin "$plugin" --bank "$repo/presets/QzTympora-drums.fxb" --program $program \
        --no-level --no-attack -q >/dev/null || fail "qztympora-convert failed with program $program"
done

export LXVST_PATH=$work/vst
export QZ_WORK=$work QZ_TEST_DIR=$tests QZ_BANK=$repo/presets/QzTympora-drums.fxb
export QZ_RECORDING=$work/drums.wav QZ_GROUND_TRUTH=$work/drums-groundtruth.csv
export QZ_FULL_MIX_CSV=$work/full-mix.csv
# The LV2 bundle is seen only by its own script: the others find QzTympora
# by name as the one VST 2 plug-in.
lv2_path=$build/lv2-path
[ -f "$lv2_path/qztympora.lv2/manifest.ttl" ] || fail "$lv2_path/qztympora.lv2 not found"
for script in create-session default-program factory-programs attack-notes recorded-notes drum-bank \
    restore-session lv2-plugin lv2-notes; do
    begin "run tests/ardour/$script.lua"
    status=0
    search=/nonexistent
    case $script in lv2-*) search=$lv2_path ;; esac
    (cd "$work" && LV2_PATH=$search timeout 300 ardour7-lua "$tests/$script.lua") >"$work/$script.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        grep -v '^\[WARNING\]\|^\[ERROR\]: Ignored format\|^lua/unknown direct dispatch' "$work/$script.log" >&2 || true
        reached=$(grep '^ardour test: ' "$work/$script.log" | tail -n 1 | sed 's/^ardour test: //')
        case $status in
        124) why="timed out" ;;
        13[0-9]) why="crashed (signal $((status - 128)))" ;;
        *) why="failed (exit code $status)" ;;
        esac
        fail "tests/ardour/$script.lua $why in its step '${reached:-start}'; full log: $work/$script.log"
    fi
    grep '^ardour test:\|^  ' "$work/$script.log" || true
done
echo "test-ardour: passed"
