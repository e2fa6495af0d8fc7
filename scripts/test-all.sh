#!/usr/bin/env bash
# Every test of the project, as CI runs it on a fresh Debian 12 machine:
# Linux builds (Release and sanitizers), Windows builds under Wine, the
# 32-bit DLL in LMMS under Wine, the settings-chunk fuzzer and the real-host
# test in Ardour.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
for stage in linux windows lmms fuzz ardour; do
    script="scripts/test-$stage.sh"
    if [ -x "$script" ]; then
        echo "=== $stage ($((SECONDS - start)) s)"
        "$script"
    fi
done
echo "=== all tests passed in $((SECONDS - start)) s"
