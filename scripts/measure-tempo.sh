#!/usr/bin/env bash
# Measures qztympora-convert --tempo auto against aubio's tempo estimator
# (`aubio tempo`, Debian's aubio-tools, the `aubiotempo` of older aubio
# releases) on songs of known tempo: the generator's songs on its held-out
# kits (12 to 19) and the renderer's songs on its held-out sampled kits,
# each at a tempo of its own from 90 to 180 BPM, straight or swung (the
# offbeat eighths a sixth of a beat late, on the third triplet, or a tenth).
# The converter hears each full mix with the drum bank's programs 0 and 1;
# aubio hears the same mix.
#
# Usage: scripts/measure-tempo.sh [--build DIR] [--songs N] [--jobs N]
#   --build DIR   build tree with the tools (default build/)
#   --songs N     songs of each kind, generator and renderer (default 40)
#   --jobs N      songs made and measured at once (default: the processors,
#                 at most 6)
# Prints one line per song (kind, kit, seed, true tempo, swing, then each
# estimate and whether it is within 1 % of the true tempo), then per kind
# and estimator the share within 1 %, and how many of the misses are off by
# a factor of 2, 1/2, 3/2 or 2/3.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
songs=40
jobs=$(($(nproc) < 6 ? $(nproc) : 6))
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --songs) songs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "measure-tempo: unknown option '$1'" >&2; exit 2 ;;
    esac
done

"$here/scripts/install-packages.sh" --no-recommends aubio-tools fluid-soundfont-gm \
    musescore-general-soundfont-small avldrums.lv2-soundfont
echo "measure-tempo: building the tools in $build" >&2
cmake --build "$build" -j"$jobs" --target qztympora-convert qztympora-drumgen qztympora-render \
    >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export build work

# One song: KIND (gen or render) INDEX. Its tempo runs through 90 to 180
# BPM with the index, not on whole numbers; every other song is swung.
measure_song() {
    local kind=$1 index=$2 tempo swing kit seed dir mix
    tempo=$(awk -v i="$index" 'BEGIN { printf "%.2f", 90 + (i * 37.37) % 90 }')
    case $((index % 4)) in
    0 | 2) swing=0 ;;
    1) swing=0.1667 ;;
    3) swing=0.1 ;;
    esac
    dir=$work/$kind-$index
    mkdir -p "$dir"
    if [ "$kind" = gen ]; then
        kit=$((12 + index % 8))
        seed=$((500 + index))
        mix=$dir/mix.wav
        "$build/tools/qztympora-drumgen" "$mix" "$dir/truth.csv" --kit "$kit" --seed "$seed" \
            --tempo "$tempo" --swing "$swing"
    else
        local kits=(avl-redzeppelin fluidr3-power musescore-power fluidr3-jazz musescore-jazz)
        kit=${kits[$((index % 5))]}
        seed=$((700 + index))
        "$build/tools/qztympora-render" --kit "$kit" --seed "$seed" --tempo "$tempo" \
            --swing "$swing" "$dir" >/dev/null
        mix=$dir/mix-$kit-s$seed.wav
    fi
    local line="$kind $kit $seed $tempo $swing"
    for program in 0 1; do
        local bpm
        bpm=$("$build/tools/qztympora-convert" "$mix" -o "$dir/p$program.mid" --program "$program" \
            --tempo auto -q | sed -n 's/.* at \([0-9.]*\) BPM found from the notes.*/\1/p')
        line="$line ${bpm:-none}"
    done
    local aubio
    aubio=$(aubio tempo "$mix" 2>/dev/null | sed -n 's/^\([0-9.]*\) bpm$/\1/p' | tail -n 1)
    line="$line ${aubio:-none}"
    rm -rf "$dir"
    echo "$line"
}
export -f measure_song

{
    for i in $(seq 0 $((songs - 1))); do
        echo "gen $i"
        echo "render $i"
    done
} | xargs -P "$jobs" -n 2 bash -c 'measure_song "$0" "$1"' >"$work/results.txt"

echo "kind kit seed tempo swing program0 program1 aubio"
sort -k1,1 -k3,3n "$work/results.txt"
echo
awk '
function judge(estimate, truth,    r) {
    if (estimate == "none") return "none"
    r = estimate / truth
    if (r > 0.99 && r < 1.01) return "hit"
    if (r > 1.98 && r < 2.02) return "x2"
    if (r > 0.495 && r < 0.505) return "x1/2"
    if (r > 1.485 && r < 1.515) return "x3/2"
    if (r > 0.66 && r < 0.673) return "x2/3"
    return "other"
}
{
    split("program0 program1 aubio", names, " ")
    for (e = 1; e <= 3; ++e) {
        v = judge($(5 + e), $4)
        key = $1 " " names[e]
        count[key]++
        result[key, v]++
        if ($5 != 0) { swung[key]++; if (v == "hit") swungHits[key]++ }
    }
}
END {
    printf "%-7s %-9s %6s %12s %8s  misses: x2 x1/2 x3/2 x2/3 other none\n", "kind", "estimator", "songs", "within 1 %", "swung"
    for (key in count) {
        split(key, k, " ")
        printf "%-7s %-9s %6d %7d %3.0f%% %4d/%-3d         %d %d %d %d %d %d\n", k[1], k[2], count[key],
            result[key, "hit"], 100 * result[key, "hit"] / count[key], swungHits[key], swung[key],
            result[key, "x2"], result[key, "x1/2"], result[key, "x3/2"], result[key, "x2/3"],
            result[key, "other"], result[key, "none"]
    }
}' "$work/results.txt" | sort
