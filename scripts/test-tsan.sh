#!/usr/bin/env bash
# Builds the engine, settings and plug-in tests with ThreadSanitizer and runs
# them, the thread stress tests among them: any data race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-build-deps.sh

echo "== ThreadSanitizer build and tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE_THREAD=ON \
    -DQZ_BUILD_TOOLS=ON -DQZ_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs"
# A race report fails the test it happens in; the stress tests run longer
# here than in the other builds.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" QZ_STRESS_SECONDS=${QZ_STRESS_SECONDS:-8} \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs"

# The converter with its plug-in instances on threads of their own and the
# input read ahead on another: no race, and the notes of one instance.
echo "== ThreadSanitizer: the converter's instances converting at once"
demo=build-tsan/demo/drums.wav
for threads in 1 3; do
    TSAN_OPTIONS="halt_on_error=1" build-tsan/tools/qztympora-convert "$demo" -q \
        --bank build-tsan/presets/QzTympora-drums.fxb --program 1 \
        --threads "$threads" -o "build-tsan/threads-$threads.mid" --csv "build-tsan/threads-$threads.csv"
done
cmp build-tsan/threads-1.mid build-tsan/threads-3.mid
cmp build-tsan/threads-1.csv build-tsan/threads-3.csv

# A multitrack session: its tracks converting at once, each through
# instances of its own (here several per track), then bleed rejection.
echo "== ThreadSanitizer: a multitrack session's tracks converting at once"
for track in a b c; do
    cp "$demo" "build-tsan/session-$track.wav"
done
TSAN_OPTIONS="halt_on_error=1" build-tsan/tools/qztympora-convert -q \
    --bank build-tsan/presets/QzTympora-drums.fxb --threads 3 \
    --track build-tsan/session-a.wav=1 --track build-tsan/session-b.wav=2 \
    --track build-tsan/session-c.wav="Hi-hat close mic" -o build-tsan/session.mid

# Several recordings converting at once, each on a thread of its own with
# its own instance: no race, and each file's notes those of its single
# conversion.
echo "== ThreadSanitizer: several recordings converting at once"
rm -rf build-tsan/batch-in build-tsan/batch-out
mkdir -p build-tsan/batch-in
for name in a b c d; do
    cp "$demo" "build-tsan/batch-in/$name.wav"
done
TSAN_OPTIONS="halt_on_error=1" build-tsan/tools/qztympora-convert build-tsan/batch-in/*.wav -q \
    --bank build-tsan/presets/QzTympora-drums.fxb --program 1 --threads 4 -o build-tsan/batch-out/
build-tsan/tools/qztympora-convert build-tsan/batch-in/a.wav -q \
    --bank build-tsan/presets/QzTympora-drums.fxb --program 1 -o build-tsan/batch-a.mid
cmp build-tsan/batch-a.mid build-tsan/batch-out/a.mid
