#!/usr/bin/env bash
# Every test of the project, as CI runs it on a fresh Debian 12 machine:
# Linux builds (Release and sanitizers), the X11 window under Xvfb, Windows
# builds under Wine, the settings-chunk fuzzer and the real-host test in
# Ardour.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
for stage in linux x11 windows fuzz ardour; do
    script="scripts/test-$stage.sh"
    if [ -x "$script" ]; then
        echo "=== $stage ($((SECONDS - start)) s)"
        "$script"
    fi
done
echo "=== all tests passed in $((SECONDS - start)) s"
