#!/usr/bin/env bash
# Every test of the project, as CI runs it on a fresh Debian 12 machine:
# Linux builds (Release and sanitizers), the ThreadSanitizer build, the X11
# window under Xvfb, Windows builds under Wine, the 32-bit DLL in LMMS under
# Wine, the settings-chunk fuzzer, the real-host test in Ardour, the editor
# inside Ardour's own user interface, the packages (the Debian package
# unpacked and found by Ardour, the Windows zip) and the remaking of the
# shipped drum bank. A stage whose script is missing or cannot run fails the
# whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
for stage in linux tsan x11 windows lmms fuzz ardour ardour-gui package banks; do
    script="scripts/test-$stage.sh"
    if [ ! -f "$script" ] || [ ! -x "$script" ]; then
        echo "=== $stage: FAILED, $script is missing or not executable" >&2
        exit 1
    fi
    echo "=== $stage ($((SECONDS - start)) s)"
    if ! "$script"; then
        echo "=== $stage: FAILED after $((SECONDS - start)) s" >&2
        exit 1
    fi
done
echo "=== all tests passed in $((SECONDS - start)) s"
