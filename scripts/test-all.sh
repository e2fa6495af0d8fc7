#!/usr/bin/env bash
# Every test of the project, as CI runs it on a fresh Debian 12 machine:
# Linux builds (Release and sanitizers), Windows builds under Wine, the
# settings-chunk fuzzer, the real-host test in Ardour and the remaking of
# the shipped drum bank.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
for stage in linux windows fuzz ardour banks; do
    script="scripts/test-$stage.sh"
    if [ -x "$script" ]; then
        echo "=== $stage ($((SECONDS - start)) s)"
        "$script"
    fi
done
echo "=== all tests passed in $((SECONDS - start)) s"
