#!/usr/bin/env bash
# Makes QzTympora-drums.fxb with qztympora-fit, from the fitting set that
# qztympora-drumgen --set writes (songs on synthesised kits; kits 0 to 7 to
# fit on, kits 8 to 15 held out to judge). The programs:
#   0 "Full mix"         kick, snare and hi-hat of a whole mix on bands 1 to 3
#                        (notes 36, 38, 42; open hi-hats count as hi-hats)
#   1 "Kick close mic"   one band, note 36, for a kick drum's own microphone
#   2 "Snare close mic"  one band, note 38, for a snare drum's own microphone
#   3 "Hi-hat close mic" one band, note 42, for a hi-hat's own microphone
# All on MIDI channel 10 with measured velocities; program 0 is current when
# the bank loads. The search has fixed seeds and counts, so the bank comes
# out byte for byte the same on every machine, whatever its processors.
# Each fit prints its table for the fitted and the held-out songs.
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
mapfile -t mixes < <(recordings mix)

bank="$work/bank.fxb"
run_fit() {
    echo "== $1"
    shift
    "$fit" --quiet --threads "$threads" "$@"
}

run_fit "program 0: full mix" "${mixes[@]}" --alias 46=42 \
    --note 36 --note 38 --note 42 --explore 8 --rounds 40 --passes 4 --seed 1 \
    --program 0 --name "Full mix" --save-bank "$bank.0"
previous="$bank.0"
program=1
for stem in kick:36:"Kick close mic" snare:38:"Snare close mic" hihat:42:"Hi-hat close mic"; do
    IFS=: read -r kind note name <<<"$stem"
    mapfile -t stems < <(recordings "$kind")
    run_fit "program $program: $name" "${stems[@]}" --alias 46=42 --note "$note" \
        --explore 4 --rounds 24 --passes 2 --seed 1 --bank "$previous" \
        --program "$program" --name "$name" --save-bank "$bank.$program"
    previous="$bank.$program"
    program=$((program + 1))
done
cp "$previous" "$output"
echo "wrote $output"
