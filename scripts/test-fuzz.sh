#!/usr/bin/env bash
# Fuzzes the settings-chunk reader, as CI runs it on a fresh Debian 12 machine:
# installs clang and its sanitizer runtimes, builds the libFuzzer targets of
# fuzz/ under AddressSanitizer and UndefinedBehaviorSanitizer, writes a seed
# corpus of chunks that the real plug-in saves at run time, and runs both
# targets side by side for QZ_FUZZ_SECONDS (default and minimum 60):
#   qz_settings_fuzzer        the real plug-in through its dispatcher
#   qz_settings_chunk_fuzzer  the chunk reader over the tests' fake plug-in
#   qz_dispatcher_fuzzer      the real plug-in under random sequences of host
#                             calls, with the note pairing and finite output
#                             as invariants (starts from its own corpus)
# Any crash, sanitizer report, leak, timeout or failed state check fails the
# script. The number of executions of each target is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
seconds=${QZ_FUZZ_SECONDS:-60}
[ "$seconds" -ge 60 ] || seconds=60

scripts/install-packages.sh clang libclang-rt-14-dev cmake make

build=${QZ_FUZZ_BUILD:-build-fuzz}
echo "== Fuzzer build (clang, libFuzzer, ASan, UBSan)"
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"

seeds="$build/seeds"
rm -rf "$seeds" "$build/corpus" "$build/artifacts"
mkdir -p "$seeds" "$build/artifacts"
"$build/qz_settings_seeds" "$seeds"
echo "seed corpus: $(ls "$seeds" | wc -l) chunks saved by the plug-in"

# Runs one target; its log and its new corpus stay in the build folder.
run_fuzzer() {
    local target=$1
    shift
    mkdir -p "$build/corpus/$target"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/$target" -max_total_time="$seconds" -max_len=65536 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "$build/corpus/$target" "$@" >"$build/$target.log" 2>&1
}

echo "== Fuzzing for $seconds s"
targets=(qz_settings_fuzzer qz_settings_chunk_fuzzer qz_dispatcher_fuzzer)
pids=()
for t in "${targets[@]}"; do
    if [ "$t" = qz_dispatcher_fuzzer ]; then
        run_fuzzer "$t" &
    else
        run_fuzzer "$t" "$seeds" &
    fi
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -n 1)
        echo "$t: ${runs:-?} executions in $seconds s, no crash"
    else
        failed=1
        echo "$t: FAILED; the end of its log ($build/$t.log):"
        tail -n 60 "$build/$t.log"
        ls "$build/artifacts" 2>/dev/null | sed 's/^/  artifact: /'
    fi
done
exit $failed
