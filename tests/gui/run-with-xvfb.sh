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
# Xvfb picks a free display itself and writes its number to descriptor 3:
# choosing one here and starting the server after would race with other
# servers started at the same moment (tests run in parallel), and a test
# could end up on another test's server, where its input goes astray.
numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${QZ_XVFB_SCREEN:-640x480x24}" -nolisten tcp -noreset \
    3>"$numberFile" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$numberFile"' EXIT
tries=0
until [ -s "$numberFile" ] && grep -q '^[0-9][0-9]*$' "$numberFile"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb did not start"
        exit 1
    fi
    sleep 0.1
done
number=$(cat "$numberFile")
DISPLAY=":$number" "$@"
