#!/usr/bin/env bash
# Builds the engine, settings and plug-in tests with ThreadSanitizer and runs
# them, the thread stress tests among them: any data race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-build-deps.sh

echo "== ThreadSanitizer build and tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE_THREAD=ON \
    -DQZ_BUILD_TOOLS=OFF -DQZ_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs"
# A race report fails the test it happens in; the stress tests run longer
# here than in the other builds.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" QZ_STRESS_SECONDS=${QZ_STRESS_SECONDS:-8} \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs"
