#!/usr/bin/env bash
# The toolkit's X11 window, the plug-in module's editor and the LV2 bundle's
# editor UI against a real X server: installs Xvfb and the XTest library,
# builds the Release tree's X11 tests and runs them (each starts its own
# Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-build-deps.sh
scripts/install-packages.sh --no-recommends xvfb xauth libxtst-dev

echo "== X11 window test under Xvfb"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target qz_x11_tests qz_editor_x11_tests QzTympora \
    qz_lv2_ui_x11_tests
QZ_REQUIRE_XVFB=1 ctest --test-dir build -L x11 --output-on-failure --no-tests=error
