#!/usr/bin/env bash
# Proves the 32-bit Windows DLL in a real Windows VST 2 host: LMMS 1.2 (its
# i386 build, which runs VST effects through a Wine-based server), headless
# under Xvfb. Renders a drum clip through the DLL as an LMMS track effect in
# 32-bit float and checks, sample for sample:
#   - with the output mode set through parameters: "Mute" is silent,
#     "Through" is the render without the effect delayed by exactly the
#     reported latency (882 frames at 44100 Hz), "Filtered" equals the Linux
#     build's output for the same input and settings (qztympora-convert
#     --audio-out);
#   - with the shipped drum bank restored through the project's chunk, the
#     output equals the Linux build's output with that bank, to within the
#     float rounding of a filter coefficient (the C runtimes' sin, cos and
#     pow may differ in a double's last bit).
# The templates and the comparison helper are in tests/lmms/.
#
# Usage: scripts/test-lmms.sh [LINUX_BUILD [WIN32_BUILD]]
#   (defaults: build and build-win32). A build directory that lacks its
#   results is built here (Release; the 32-bit DLL as scripts/test-windows.sh
#   builds it). Installs what it needs on Debian 12, as root or through sudo.
#   Everything it writes goes to WIN32_BUILD/lmms-test/ (the Wine prefix to
#   WIN32_BUILD/lmms-wineprefix/, kept between runs).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
linux_build=${1:-$repo/build}
win_build=${2:-$repo/build-win32}
tests=$repo/tests/lmms
jobs=${QZ_JOBS:-$(nproc)}
render_timeout=${QZ_LMMS_TIMEOUT:-120}
latency=882

step=""
fail() {
    echo "test-lmms: FAILED in step '$step': $*" >&2
    exit 1
}
begin() {
    step=$1
    echo "test-lmms: $step"
}
start=$SECONDS

begin "install LMMS, Wine and Xvfb"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Only Debian's i386 LMMS can host Windows VST effects (its VST server is a
# 32-bit Wine program); installing it replaces an amd64 lmms.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386 || fail "cannot add the i386 architecture"
fi
scripts/install-packages.sh --no-recommends lmms:i386 lmms-vst-server:i386 wine wine32:i386 \
    xvfb xauth python3 || fail "apt-get could not install LMMS and its VST server"
[ -x /usr/lib/i386-linux-gnu/lmms/RemoteVstPlugin ] || fail "lmms-vst-server:i386 has no RemoteVstPlugin"
command -v lmms >/dev/null || fail "the lmms package installed no lmms program"

convert=$linux_build/tools/qztympora-convert
drumgen=$linux_build/tools/qztympora-drumgen
linux_plugin=$linux_build/plugin/QzTympora.so
if [ ! -x "$convert" ] || [ ! -x "$drumgen" ] || [ ! -f "$linux_plugin" ]; then
    begin "build the Linux plug-in and tools (Release) in $linux_build"
    scripts/install-build-deps.sh || fail "cannot install the Linux build's packages"
    cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release >/dev/null || fail "cmake failed"
    cmake --build "$linux_build" -j"$jobs" --target QzTympora qztympora-convert qztympora-drumgen \
        || fail "the Linux build failed"
fi
dll=$win_build/plugin/QzTympora.dll
if [ ! -f "$dll" ]; then
    begin "build the 32-bit DLL (Release) in $win_build"
    scripts/install-packages.sh --no-recommends cmake make g++-mingw-w64-i686-posix \
        || fail "cannot install the mingw-w64 cross compiler"
    cmake -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF >/dev/null || fail "cmake failed"
    cmake --build "$win_build" -j"$jobs" --target QzTympora || fail "the 32-bit build failed"
fi
[ -f "$dll" ] || fail "$dll not found"
dll=$(cd "$(dirname "$dll")" && pwd)/$(basename "$dll")

work=$(cd "$win_build" && pwd)/lmms-test
rm -rf "$work"
mkdir -p "$work/home"
check=(python3 "$tests/qz-lmms-check.py")

# LMMS writes its configuration below HOME; Qt needs no display, Wine's VST
# server needs one (without it, loading a plug-in hangs), so Xvfb provides
# it. The Wine prefix is this test's own; its server is ended at exit, which
# also ends any VST server left running.
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export QT_QPA_PLATFORM=offscreen
export WINEPREFIX
WINEPREFIX=$(cd "$win_build" && pwd)/lmms-wineprefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
stop_wine() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}
trap stop_wine EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    begin "make the Wine prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    timeout -k 10 120 wineboot -i </dev/null >"$work/wineboot.log" 2>&1 ||
        fail "wineboot could not make the prefix (log: $work/wineboot.log)"
    wineserver -w
fi

begin "generate the drum clip"
clip=$work/drums.wav
"$drumgen" "$clip" "$work/drums-groundtruth.csv" >/dev/null || fail "qztympora-drumgen failed"
clip_frames=$("${check[@]}" frames "$clip") || fail "cannot read $clip: $clip_frames"
# 120 BPM, 192 ticks a bar of 2 s: the note lasts the clip plus the latency
# and more; the pattern ends on the next whole bar.
ticks_per_second=96
note_ticks=$(((clip_frames + 2 * latency) * ticks_per_second / 44100 + 1))
pattern_ticks=$(((note_ticks + 191) / 192 * 192))

# make_project NAME STATE: tests/lmms' project with the DLL in the given
# state (attributes of vsteffectcontrols), or with no effect if STATE is "-".
make_project() {
    local name=$1 state=$2 effects="" count=0
    if [ "$state" != "-" ]; then
        "${check[@]}" project "$tests/qz-lmms-effect.xml.in" "$work/$name.effect" \
            "DLL=$dll" "raw:STATE=$state" || fail "cannot fill tests/lmms/qz-lmms-effect.xml.in"
        effects=$(<"$work/$name.effect")
        count=1
    fi
    "${check[@]}" project "$tests/qz-lmms-project.mmp.in" "$work/$name.mmp" "CLIP=$clip" \
        "NUM_EFFECTS=$count" "raw:EFFECTS=$effects" "NOTE_TICKS=$note_ticks" \
        "PATTERN_TICKS=$pattern_ticks" || fail "cannot fill tests/lmms/qz-lmms-project.mmp.in"
}

# render NAME: renders NAME.mmp to NAME.wav in 32-bit float at 44100 Hz
# without oversampling (the plug-in then runs at 44100 Hz).
# LMMS 1.2 sometimes aborts while it shuts down ("QThread: Destroyed while
# thread is still running", status 134), more often on a loaded machine; such
# a run is repeated, at most twice, and its log kept beside the next one's.
render() {
    local name=$1 status attempt
    for attempt in 1 2 3; do
        status=0
        rm -f "$work/$name.wav"
        (cd "$work" && timeout -k 10 "$render_timeout" xvfb-run -a -s "-screen 0 640x480x24" \
            lmms --allowroot render "$work/$name.mmp" --float --samplerate 44100 --oversampling 1 \
            --format wav --output "$work/$name.wav") </dev/null >"$work/$name.log" 2>&1 || status=$?
        [ "$status" -eq 134 ] || break
        echo "  LMMS aborted (status 134) in attempt $attempt; log kept as $name.log.$attempt"
        mv "$work/$name.log" "$work/$name.log.$attempt"
    done
    case $status in
    0) ;;
    124 | 137) fail "LMMS did not finish within $render_timeout s (log: $work/$name.log)" ;;
    *) fail "LMMS exited with status $status (log: $work/$name.log)" ;;
    esac
    [ -s "$work/$name.wav" ] || fail "LMMS wrote no $name.wav (log: $work/$name.log)"
}

# expect_loaded NAME: LMMS loaded the DLL for NAME and it processed the audio.
expect_loaded() {
    local name=$1 line
    line=$(grep -a -m 1 -i "could not be loaded\|failed to load\|can't load\|cannot load" "$work/$name.log") || true
    [ -z "$line" ] || fail "LMMS could not load $(basename "$dll"): '$line' (log: $work/$name.log)"
    grep -a -q "unique ID: QZYM" "$work/$name.log" ||
        fail "LMMS never reported the plug-in's unique ID QZYM: the DLL did not load (log: $work/$name.log)"
    "${check[@]}" processed "$work/dry.wav" "$work/$name.wav" ||
        fail "LMMS left the audio unprocessed: the DLL did not load or did not run (log: $work/$name.log)"
}

# linux_output NAME SETTINGS...: the Linux build's audio output for the
# render without the effect, the very input the DLL had in LMMS, with the
# given converter options, in NAME-linux.wav; not moved earlier by the
# latency, as LMMS does not move it either, and at the recording's own level
# (--no-level), as the DLL in LMMS hears it.
linux_output() {
    local name=$1
    shift
    "$convert" "$work/dry.wav" -o "$work/$name-linux.mid" --audio-out "$work/$name-linux.wav" \
        --no-latency-compensation --no-level --plugin "$linux_plugin" "$@" >"$work/$name-linux.log" 2>&1 ||
        fail "qztympora-convert failed: $(tail -n 1 "$work/$name-linux.log")"
}

# Settings the "Filtered" case sets through LMMS's parameter list and the
# converter through --set: index, name and normalised value, in the text
# LMMS itself writes ("%f"), so both parse the same text.
filtered_settings=(
    "458:AudioOutputMode:1.000000"
    "456:AudioInputGain:0.700000"
    "1:Filter2Type:0.500000"
    "25:Filter2Cutoff:0.250000"
    "385:Audio2State:1.000000"
    "409:Audio2OutputGain:0.400000"
    "433:Band2State:1.000000"
)
param_state() {
    local state="numparams=\"$#\"" i=0
    for p in "$@"; do
        state+=" param$i=\"$p\""
        i=$((i + 1))
    done
    printf '%s' "$state"
}

begin "render without the effect"
make_project dry -
render dry
"${check[@]}" same-as-clip "$clip" "$work/dry.wav" ||
    fail "LMMS changed the clip on its way to the output, so the comparisons below would not hold"

begin "Mute: render with AudioOutputMode set to Mute"
make_project mute "$(param_state "458:AudioOutputMode:0.000000")"
render mute
begin "Mute: the DLL loads"
expect_loaded mute
begin "Mute: the output is silent"
"${check[@]}" silent "$work/dry.wav" "$work/mute.wav" || fail "the \"Mute\" output is not silent"

begin "Through: render with AudioOutputMode set to Through"
make_project through "$(param_state "458:AudioOutputMode:0.500000")"
render through
begin "Through: the DLL loads"
expect_loaded through
begin "Through: the output is the input delayed by the latency"
"${check[@]}" delayed "$work/dry.wav" "$work/through.wav" "$latency" ||
    fail "the \"Through\" output is not the input delayed by $latency frames"

begin "Filtered: render with parameters set"
make_project filtered "$(param_state "${filtered_settings[@]}")"
render filtered
begin "Filtered: the DLL loads"
expect_loaded filtered
begin "Filtered: the Linux build's output for the same input and settings"
sets=()
for p in "${filtered_settings[@]}"; do
    sets+=(--set "${p%%:*}=${p##*:}")
done
linux_output filtered --no-bank "${sets[@]}"
begin "Filtered: the output equals the Linux build's"
"${check[@]}" equal "$work/filtered-linux.wav" "$work/filtered.wav" ||
    fail "the \"Filtered\" output differs from the Linux build's"

bank=$repo/presets/QzTympora-drums.fxb
begin "drum bank: render with the bank restored through the project's chunk"
chunk=$("${check[@]}" chunk "$bank") || fail "cannot read the chunk of $bank: $chunk"
make_project bank "chunk=\"$chunk\""
render bank
begin "drum bank: the DLL loads"
expect_loaded bank
begin "drum bank: the Linux build's output with the bank"
linux_output bank --bank "$bank"
begin "drum bank: the output equals the Linux build's"
# Equal to within the float rounding of a filter coefficient: the Windows C
# runtime's sin, cos and pow may differ from glibc's in a double's last bit.
"${check[@]}" same-program "$work/bank-linux.wav" "$work/bank.wav" ||
    fail "the output with the drum bank differs from the Linux build's"

begin "end Wine"
stop_wine
echo "test-lmms: passed in $((SECONDS - start)) s"
