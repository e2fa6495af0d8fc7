#!/usr/bin/env bash
# Times the plug-in module of the Linux build and both Windows DLLs (under
# Wine) with the timed driver qz_realtime, in interleaved rounds on this
# machine, and prints each DLL's speed as a ratio of the Linux build's.
#
#   scripts/compare-windows-speed.sh [ROUNDS [DRIVER OPTIONS...]]
#
# Needs the Release builds build/ (Linux), build-win32/ and build-win64/
# (scripts/test-windows.sh makes the Windows ones) and Wine; brings their
# drivers up to date first. ROUNDS defaults to 5, the driver options to
# --bands 24 --seconds 20 --repetitions 5. Only reports: a slow run is no
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-5}
shift || true
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--bands 24 --seconds 20 --repetitions 5)

for build in build build-win32 build-win64; do
    if [ ! -f "$root/$build/CMakeCache.txt" ]; then
        echo "$0: $build/ is missing (see the header of this script)" >&2
        exit 1
    fi
    cmake --build "$root/$build" -j"$(($(nproc) < 6 ? $(nproc) : 6))" --target qz_realtime >/dev/null
done

# The Wine loaders the builds found.
wine32=$(sed -n 's/^QZ_WINE:FILEPATH=//p' "$root/build-win32/CMakeCache.txt")
wine64=$(sed -n 's/^QZ_WINE:FILEPATH=//p' "$root/build-win64/CMakeCache.txt")

unset DISPLAY
export WINEDEBUG=-all
prefix=$root/build-win32/wineprefix
wine_run=(bash "$root/cmake/wine-run.sh")
trap '"${wine_run[@]}" stop "$prefix" "$wine32"' EXIT
"${wine_run[@]}" start "$prefix" "$wine32"

# Prints the driver's lines for one build, each prefixed with the build.
run() {
    local name=$1
    case $name in
    linux) (cd "$root/build/plugin" && ../bench/qz_realtime QzTympora.so "${options[@]}") ;;
    win32) (cd "$root/build-win32/plugin" &&
        "${wine_run[@]}" run "$prefix" "$wine32" ../bench/qz_realtime.exe QzTympora.dll "${options[@]}") ;;
    win64) (cd "$root/build-win64/plugin" &&
        "${wine_run[@]}" run "$prefix" "$wine64" ../bench/qz_realtime.exe QzTympora.dll "${options[@]}") ;;
    esac | sed "s/^/$name /"
}

echo "== $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) CPUs," \
    "load $(cut -d' ' -f1-3 /proc/loadavg); driver options: ${options[*]}"
results=$(mktemp)
trap 'rm -f "$results"; "${wine_run[@]}" stop "$prefix" "$wine32"' EXIT
for round in $(seq "$rounds"); do
    for name in linux win32 win64; do
        run "$name" | sed "s/^/$round /" | tee -a "$results"
    done
done

# Per band count the medians of each build, then per round each DLL's median
# against the Linux build's, and the same for the fastest repetitions (less
# disturbed by other load on the machine).
awk '
function summary(values, n, label, digits,    i, j, t, median, f) {
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && values[j - 1] > values[j]; --j) {
            t = values[j]; values[j] = values[j - 1]; values[j - 1] = t
        }
    median = n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    f = "%." digits "f"
    printf "%s median " f ", range " f "-" f, label, median, values[1], values[n]
}
{
    round = $1; build = $2; bands = $4; sub(":", "", bands)
    median = $6; sub("x", "", median)
    best = $10; sub(".*-", "", best); sub("x,", "", best)
    speed[round, build, bands] = median + 0; fastest[round, build, bands] = best + 0
    counts[bands] = 1; hash[build, bands] = $NF
}
END {
    for (b in counts) {
        printf "== %d bands, times faster than real time:", b
        for (w = 0; w < 3; ++w) {
            name = w == 0 ? "linux" : w == 1 ? "win32" : "win64"
            n = 0
            for (r = 1; (r, name, b) in speed; ++r)
                values[++n] = speed[r, name, b]
            summary(values, n, (w == 0 ? " " : "; ") name, 1)
        }
        print ""
        for (w = 0; w < 2; ++w) {
            name = w == 0 ? "win32" : "win64"
            n = 0
            for (r = 1; (r, "linux", b) in speed; ++r)
                if ((r, name, b) in speed) {
                    ++n
                    ratios[n] = speed[r, name, b] / speed[r, "linux", b]
                    bestRatios[n] = fastest[r, name, b] / fastest[r, "linux", b]
                }
            if (n == 0)
                continue
            printf "== %d bands, %s DLL / Linux over %d rounds:", b, name, n
            summary(ratios, n, " medians", 3)
            summary(bestRatios, n, "; fastest repetitions", 3)
            print hash[name, b] == hash["linux", b] ? "" : " (output hash differs from Linux)"
        }
    }
}' "$results" | sort -s -k2,2n
