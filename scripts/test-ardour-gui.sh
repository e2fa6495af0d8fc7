#!/usr/bin/env bash
# Opens the plug-in's editor inside Ardour's own user interface, under an X
# server of its own (Xvfb), and compares the editor's window with the
# headless render of the same editor. Ardour opens the editor at start-up by
# itself: the session holds the window state Ardour writes when a user saves
# with the editor left open. Then the same for the LV2 bundle's editor UI,
# in a session whose automation changes band 1's cutoff after the first
# second: the UI shows the first value, and the second once the transport
# rolls (started through Ardour's OSC surface on the loopback address).
#
# Usage: scripts/test-ardour-gui.sh [BUILD_DIR]   (default: build)
# Without BUILD_DIR it builds what it needs in build/ (Release); a BUILD_DIR
# given must hold the plug-in, the LV2 bundle, tests/editor/qz_editor_render
# and tests/editor/qz_editor_window_check. Installs Debian's ardour package,
# Xvfb and the X utilities if needed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
    "$repo/scripts/install-build-deps.sh"
    cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$repo/build" -j"$(nproc)" --target QzTympora qz_editor_render qz_editor_window_check \
        qztympora_lv2 qztympora_lv2_ui
fi
build=$(cd "${1:-$repo/build}" 2>/dev/null && pwd) || {
    echo "test-ardour-gui: build directory '${1:-$repo/build}' not found" >&2
    exit 1
}
tests=$repo/tests/ardour

step=""
fail() {
    echo "test-ardour-gui: FAILED in step '$step': $*" >&2
    exit 1
}
begin() {
    step=$1
    echo "test-ardour-gui: $step"
}

begin "find the build"
plugin=$build/plugin/QzTympora.so
render=$build/tests/editor/qz_editor_render
check=$build/tests/editor/qz_editor_window_check
lv2_path=$build/lv2-path
for file in "$plugin" "$render" "$check" "$lv2_path/qztympora.lv2/manifest.ttl" \
    "$lv2_path/qztympora.lv2/qztympora_ui.so"; do
    [ -f "$file" ] || fail "$file not found"
done

begin "install Ardour and an X server"
if ! command -v ardour >/dev/null || ! command -v ardour7-lua >/dev/null ||
    ! command -v Xvfb >/dev/null || ! command -v xwininfo >/dev/null || ! command -v ss >/dev/null; then
    "$repo/scripts/install-packages.sh" --no-recommends ardour xvfb xauth x11-utils iproute2 ||
        fail "apt-get could not install ardour, xvfb, x11-utils and iproute2"
fi

work=$build/ardour-gui-test
rm -rf "$work"
mkdir -p "$work/home" "$work/vst"
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
unset XDG_CONFIG_DIRS XDG_DATA_DIRS
config=$XDG_CONFIG_HOME/ardour7
cache=$XDG_CACHE_HOME/ardour7
mkdir -p "$config/scripts"
cp "$tests/qz-midi-capture.lua" "$config/scripts/"

begin "scan QzTympora.so at its final path"
# The scan cache is keyed by the plug-in's path and trusted only when the
# file is older than the cache entry.
cp "$plugin" "$work/vst/QzTympora.so"
touch -d "-5 seconds" "$work/vst/QzTympora.so"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f "$work/vst/QzTympora.so" \
    >"$work/scan.log" 2>&1 || { cat "$work/scan.log" >&2; fail "the scanner exited with an error"; }
grep -l "QzTympora.so" "$cache"/vst/*.v2i >/dev/null 2>&1 || fail "the scanner wrote no cache entry"

begin "create the session headless"
export LXVST_PATH=$work/vst QZ_WORK=$work QZ_TEST_DIR=$tests
(cd "$work" && timeout 300 ardour7-lua "$tests/create-session.lua") >"$work/create-session.log" 2>&1 ||
    fail "tests/ardour/create-session.lua failed; log: $work/create-session.log"
session_dir=$work/session
session=$session_dir/qztympora.ardour
[ -f "$session" ] || fail "no session file $session"

begin "leave the editor open in the saved session"
# The window state Ardour writes for a plug-in editor left open: its name
# joins the ids of the track's route and of the plug-in's processor.
route=$(grep -o '<Route [^>]*name="Drums"[^>]*>' "$session" | grep -o ' id="[0-9]*"' | head -n 1 |
    grep -o '[0-9]*')
processor=$(grep -o '<Processor [^>]*type="lxvst"[^>]*>' "$session" | grep -o ' id="[0-9]*"' |
    head -n 1 | grep -o '[0-9]*')
[ -n "$route" ] && [ -n "$processor" ] || fail "no Drums route or lxvst processor in $session"
window="<Window name=\"P-$route-$processor\" visible=\"1\" custom-ui=\"1\" x-off=\"400\" y-off=\"250\" x-size=\"-1\" y-size=\"-1\"/>"
sed -i "s|</Session>|<Extra><UI>$window</UI></Extra></Session>|" "$session"
grep -q "P-$route-$processor" "$session" || fail "could not edit $session"

begin "configure Ardour as after its first run, with the dummy backend"
# An empty .a7 skips the first-run wizard; the dummy backend must not be
# hidden, and its engine state must be the active one, or Ardour falls back
# to ALSA and stops at dialogs.
: >"$config/.a7"
cat >"$config/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="44100" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

begin "render the editor headlessly"
"$render" "$work/reference.png" 44100 || fail "qz_editor_render failed"

begin "start Xvfb and Ardour"
number=95
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done
# A screen tall enough for the editor's whole window below Ardour's own
# controls: the window is read back from the screen, and a part of it
# outside the screen cannot be.
Xvfb ":$number" -screen 0 2048x2048x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
ardour_pid=""
stop_ardour() {
    if [ -n "$ardour_pid" ]; then
        kill "$ardour_pid" 2>/dev/null || true
        sleep 1
        kill -9 "$ardour_pid" 2>/dev/null || true
        wait "$ardour_pid" 2>/dev/null || true
    fi
    ardour_pid=""
}
stop() {
    stop_ardour
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
}
trap stop EXIT
tries=0
until [ -e "/tmp/.X11-unix/X$number" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] && kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start on :$number"
    sleep 0.1
done
export DISPLAY=":$number"
ardour -n -a "$session" >"$work/ardour.log" 2>&1 &
ardour_pid=$!

begin "wait for the editor's window"
found=""
for _ in $(seq 1 120); do
    kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour ended; log: $work/ardour.log"
    if xwininfo -root -tree 2>/dev/null | grep -q '"Drums[^"]*\[VST\]'; then
        found=yes
        break
    fi
    sleep 0.5
done
[ -n "$found" ] || fail "no 'Drums ... [VST]' window within 60 s; windows: $(xwininfo -root -tree | grep '"' | head -n 20)"

begin "compare the editor's window with the headless render"
# Ardour idles the editor about every 40 ms; give it a few rounds to draw.
status=1
for _ in $(seq 1 20); do
    sleep 0.5
    status=0
    "$check" "Drums" "$work/reference.png" "$work/shown.png" >"$work/check.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] && break
done
cat "$work/check.log"
[ "$status" -eq 0 ] || fail "the editor in Ardour differs from the headless render (see $work/shown.png)"
stop_ardour

# The LV2 UI: band 1's cutoff (parameter 24) at the first value, then at the
# second once the automation reaches 1.5 s.
first=0.25
second=0.75
begin "create the LV2 session headless"
lv2_work=$work/lv2
mkdir -p "$lv2_work"
(cd "$lv2_work" && QZ_WORK=$lv2_work QZ_FIRST_VALUE=$first QZ_SECOND_VALUE=$second LV2_PATH=$lv2_path \
    timeout 300 ardour7-lua "$tests/lv2-gui-session.lua") >"$lv2_work/create-session.log" 2>&1 ||
    fail "tests/ardour/lv2-gui-session.lua failed; log: $lv2_work/create-session.log"
session=$lv2_work/session/qztympora.ardour
[ -f "$session" ] || fail "no session file $session"

begin "leave the LV2 editor open and the OSC surface on in the saved session"
route=$(grep -o '<Route [^>]*name="Drums"[^>]*>' "$session" | grep -o ' id="[0-9]*"' | head -n 1 |
    grep -o '[0-9]*')
processor=$(grep -o '<Processor [^>]*type="lv2"[^>]*>' "$session" | grep -o ' id="[0-9]*"' |
    head -n 1 | grep -o '[0-9]*')
[ -n "$route" ] && [ -n "$processor" ] || fail "no Drums route or lv2 processor in $session"
window="<Window name=\"P-$route-$processor\" visible=\"1\" custom-ui=\"1\" x-off=\"400\" y-off=\"250\" x-size=\"-1\" y-size=\"-1\"/>"
sed -i -e "s|</Session>|<Extra><UI>$window</UI></Extra></Session>|" \
    -e 's|<Protocol name="Open Sound Control (OSC)" active="0"/>|<Protocol name="Open Sound Control (OSC)" active="1"/>|' \
    "$session"
grep -q "P-$route-$processor" "$session" && grep -q 'Open Sound Control (OSC)" active="1"' "$session" ||
    fail "could not edit $session"

begin "render the LV2 editor's two states headlessly"
"$render" "$lv2_work/first.png" 44100 "24=$first" && "$render" "$lv2_work/second.png" 44100 "24=$second" ||
    fail "qz_editor_render failed"

begin "start Ardour with the LV2 session"
LV2_PATH=$lv2_path ardour -n -a "$session" >"$lv2_work/ardour.log" 2>&1 &
ardour_pid=$!

begin "wait for the LV2 editor showing the first value"
# The UI is up once it shows the automation's value at the playhead.
status=2
for _ in $(seq 1 120); do
    kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour ended; log: $lv2_work/ardour.log"
    status=0
    "$check" --lv2 "Drums" "$lv2_work/first.png" "$lv2_work/shown-first.png" >"$lv2_work/check.log" 2>&1 ||
        status=$?
    [ "$status" -eq 0 ] && break
    sleep 0.5
done
cat "$lv2_work/check.log"
[ "$status" -eq 0 ] ||
    fail "the LV2 editor in Ardour does not show the first value (see $lv2_work/shown-first.png); windows: $(xwininfo -root -tree | grep '"' | head -n 20)"

begin "roll the transport and follow the automation"
# Ardour's OSC surface listens on 3819 unless another program holds it.
port=$(ss -Hulnp 2>/dev/null | grep "pid=$ardour_pid," | grep -o ':[0-9]* ' | tr -d ': ' | head -n 1)
[ -n "$port" ] || fail "Ardour's OSC surface is not listening"
# /transport_play with no arguments: the address and an empty type tag,
# each padded with zeros to four bytes.
printf '/transport_play\0,\0\0\0' >"/dev/udp/127.0.0.1/$port" || fail "could not send to 127.0.0.1:$port"
status=1
for _ in $(seq 1 30); do
    sleep 0.5
    status=0
    "$check" --lv2 "Drums" "$lv2_work/second.png" "$lv2_work/shown-second.png" >"$lv2_work/check.log" 2>&1 ||
        status=$?
    [ "$status" -eq 0 ] && break
done
cat "$lv2_work/check.log"
[ "$status" -eq 0 ] ||
    fail "the LV2 editor did not follow the automation to $second (see $lv2_work/shown-second.png)"
echo "test-ardour-gui: passed"
