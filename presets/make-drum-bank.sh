#!/usr/bin/env bash
# Makes QzTympora-drums.fxb with qztympora-fit. Its programs, all on MIDI
# channel 10 with velocities measured from the hits:
#   0 "Full mix"         kick, snare and hi-hat of a whole song on bands 1 to
#                        3 (notes 36, 38, 42; open hi-hats count as hi-hats);
#                        current when the bank loads
#   1 "Kick close mic"   one band, note 36, for a kick drum's own microphone
#   2 "Snare close mic"  one band, note 38, for a snare drum's own microphone
#   3 "Hi-hat close mic" one band, note 42, for a hi-hat's own microphone
# They are fitted on the songs qztympora-drumgen --set writes (synthesised
# kits 0 to 11 to fit on; kits 12 to 19, with other seeds, held out to
# judge). The search has fixed seeds and counts, so the bank comes out byte
# for byte the same on every machine, whatever its number of processors.
# Each fit prints its table for the fitted and the held-out songs. The
# search takes about 4 minutes on 6 processors (it uses at most 6).
#
# Usage: presets/make-drum-bank.sh [BUILD-DIR] [OUTPUT.fxb]
#   BUILD-DIR defaults to build/ of this repository.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
output=${2:-$here/QzTympora-drums.fxb}
fit=$build/tools/qztympora-fit
drumgen=$build/tools/qztympora-drumgen
threads=$(($(nproc) < 6 ? $(nproc) : 6))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$drumgen" --set "$work/set"

# recordings KIND: the fitted songs' KIND files with their truth, then the
# held-out ones after --judge.
recordings() {
    local file truth
    for file in "$work"/set/train/"$1"-*.wav "$work"/set/heldout/"$1"-*.wav; do
        truth=${file/\/$1-//truth-}
        case $file in
        */heldout/*) printf '%s\n' --judge ;;
        esac
        printf '%s\n' "$file" "${truth%.wav}.csv"
    done
}

run_fit() {
    echo "== $1"
    shift
    "$fit" --quiet --threads "$threads" --alias 46=42 --seed 1 "$@"
}

mapfile -t mixes < <(recordings mix)
run_fit "program 0: Full mix" "${mixes[@]}" --note 36 --note 38 --note 42 \
    --explore 8 --rounds 48 --passes 4 \
    --program 0 --name "Full mix" --save-bank "$work/bank.0"
previous="$work/bank.0"
program=1
for stem in kick:36:"Kick close mic" snare:38:"Snare close mic" hihat:42:"Hi-hat close mic"; do
    IFS=: read -r kind note name <<<"$stem"
    mapfile -t stems < <(recordings "$kind")
    run_fit "program $program: $name" "${stems[@]}" --note "$note" \
        --explore 8 --rounds 60 --passes 2 \
        --bank "$previous" --program "$program" --name "$name" --save-bank "$work/bank.$program"
    previous="$work/bank.$program"
    program=$((program + 1))
done
cp "$previous" "$output"
echo "wrote $output"
