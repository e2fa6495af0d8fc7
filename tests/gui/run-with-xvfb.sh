#!/bin/sh
# Runs a program against an X server of its own: starts Xvfb on a free
# display, runs the program with DISPLAY set, stops the server.
# Exits 77 (skipped) when Xvfb is not installed, or 1 with QZ_REQUIRE_XVFB=1.
# QZ_XVFB_SCREEN sets the screen (default 640x480x24).
#   run-with-xvfb.sh PROGRAM [ARGUMENT...]
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed"
    [ "${QZ_REQUIRE_XVFB:-0}" = 1 ] && exit 1
    exit 77
fi
number=90
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done
Xvfb ":$number" -screen 0 "${QZ_XVFB_SCREEN:-640x480x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
tries=0
until [ -e "/tmp/.X11-unix/X$number" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb did not start on :$number"
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$number" "$@"
