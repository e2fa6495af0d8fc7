#!/usr/bin/env bash
# Makes QzTympora-drums.fxb. Its programs, all on MIDI channel 10 with
# velocities measured from the hits:
#   0 "Drum kit"         kick, snare and hi-hat on bands 1 to 3 (notes 36,
#                        38, 42), set by hand for the generator's demo kit;
#                        current when the bank loads
#   1 "Full mix"         the same three notes fitted for whole songs (open
#                        hi-hats count as hi-hats)
#   2 "Kick close mic"   one band, note 36, for a kick drum's own microphone
#   3 "Snare close mic"  one band, note 38, for a snare drum's own microphone
#   4 "Hi-hat close mic" one band, note 42, for a hi-hat's own microphone
#   5 "Hi-hat open and closed"
#                        program 4's band, its open hi-hats on note 46 (told
#                        by their ring, Ring1Time), its closed ones on 42
# Programs 1 to 4 are fitted with qztympora-fit on the songs
# qztympora-render --set writes (the generator's songs played on the sampled
# acoustic kits of Debian's SoundFont packages: its fitting kits to fit on,
# its held-out kits, whose kick and snare samples are in no fitting kit, to
# judge) together with those of qztympora-drumgen --set (synthesised kits 0
# to 11 to fit on, 12 to 19 to judge). After the search each
# program keeps the velocity scan time of 10, 20 or 40 ms whose velocities
# match the fitted songs' best (the scan time changes no note, only the
# velocities and the latency), and each note's velocity level, to which the
# converter brings every recording's velocities of the note, is stored
# beside the bank (--velocity-level: kits and mixes differ in how loud a
# hit is in its band against the whole recording, while within one
# recording the velocities follow the playing). The search has fixed seeds and counts, so the bank comes out byte
# for byte the same on every machine, whatever its number of processors.
# Each fit prints its table for the fitted and the held-out songs. The
# search takes about 2 minutes on 6 processors (it uses at most 6).
#
# Beside the bank, OUTPUT.fxb.offsets keeps each fitted program's median
# note offsets from the hits of the fitted songs (qztympora-fit writes them),
# which qztympora-convert --align takes off the notes' times, and the level
# each program hears recordings at (program 0's too). The close-mic programs
# hear a stem at the level of its loudest hits (--level-on hits): a stem
# whose drum plays sparsely is not raised until the bleed triggers.
#
# Usage: presets/make-drum-bank.sh [BUILD-DIR] [OUTPUT.fxb]
#   BUILD-DIR defaults to build/ of this repository.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
output=${2:-$here/QzTympora-drums.fxb}
fit=$build/tools/qztympora-fit
drumgen=$build/tools/qztympora-drumgen
render=$build/tools/qztympora-render
convert=$build/tools/qztympora-convert
threads=$(($(nproc) < 6 ? $(nproc) : 6))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$drumgen" --set "$work/set"
"$render" --set "$work/real"

# recordings KIND: the KIND files with their truth of the sampled fitting
# kits and of the synthesised ones (more timbres to fit on hold up better on
# kits never heard: the snare stem's held-out F is 0.87 so, 0.78 fitted on
# the sampled kits alone), then the held-out ones (sampled, then
# synthesised kits) after --judge.
recordings() {
    local file truth
    for file in "$work"/real/fit/"$1"-*.wav "$work"/set/train/"$1"-*.wav "$work"/real/heldout/"$1"-*.wav \
        "$work"/set/heldout/"$1"-*.wav; do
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
    "$fit" --quiet --threads "$threads" --alias 46=42 --seed 1 --scan-times 10ms,20ms,40ms \
        --velocity-level "$@"
}

# Program 0, by hand. Each threshold sits in the middle of the range that
# finds every hit of the demo recording and nothing else: kick -24 to
# -14 dB, snare -26 to -20 dB, hi-hat -48 to -26 dB. The band pass has a
# peak gain of Q per section; -12 dB takes most of the resulting +24 dB back.
# The longer releases keep the envelopes of the low bands smooth between the
# peaks of their waves.
settings=()
# band NUMBER TYPE CUTOFF Q FILTER-GAIN ATTACK RELEASE THRESHOLD HYSTERESIS NOTE
band() {
    settings+=(--set "Band$1State=On" --set "MIDI$1State=On" --set "Audio$1State=On"
        --set "Filter$1Type=$2" --set "Filter$1Cutoff=$3" --set "Filter$1Q=#$4"
        --set "Filter$1Gain=$5" --set "EnvFollower$1Attack=$6" --set "EnvFollower$1Release=$7"
        --set "Trigger$1Threshold=$8" --set "Trigger$1Hysteresis=$9"
        --set "Trigger$1MinimumIOT=100ms" --set "Drum$1MIDINoteNumber=#${10}"
        --set "Drum$1MIDIChannel=#10" --set "Drum$1UseMIDIVelocity=On")
}
band 1 "Low pass" 100Hz 0.7 0dB 1ms 30ms -19dB 9dB 36
band 2 "Band pass" 200Hz 2 -12dB 1ms 20ms -23dB 9dB 38
band 3 "High pass" 7kHz 0.7 0dB 0.5ms 10ms -36dB 12dB 42
echo "== program 0: Drum kit"
"$convert" --quiet --no-bank "${settings[@]}" --set AudioOutputMode=Filtered --name "Drum kit" \
    --save-bank "$work/bank.0"
# A new plug-in offers the shipped bank's programs after its program 0 (they
# are compiled in from this very file); the remake starts programs 1 to 15
# from the plain "Default" program instead, so that it depends on nothing but
# this script. Program 0 is current again at the end, as before.
"$convert" --quiet --no-bank --save-preset "$work/default.fxp"
for program in $(seq 1 15) 0; do
    reset=(--preset "$work/default.fxp")
    [ "$program" -ne 0 ] || reset=()
    "$convert" --quiet --bank "$work/bank.0" --program "$program" "${reset[@]}" --save-bank "$work/bank.0"
done
# Program 0 hears every recording as it always has: with the 95th percentile
# of its windows at the reference level (the demo recording's lies 0.9 dB
# above it). Said in the offsets, so that the converter need not assume it;
# qztympora-fit keeps the line as it adds the fitted programs' own.
printf 'program 0\nlevel -6.0dB\n' >"$work/bank.0.offsets"

mapfile -t mixes < <(recordings mix)
run_fit "program 1: Full mix" "${mixes[@]}" --note 36 --note 38 --note 42 \
    --explore 8 --rounds 48 --passes 4 \
    --bank "$work/bank.0" --program 1 --name "Full mix" --save-bank "$work/bank.1"
previous="$work/bank.1"
program=2
for stem in kick:36:"Kick close mic" snare:38:"Snare close mic" hihat:42:"Hi-hat close mic"; do
    IFS=: read -r kind note name <<<"$stem"
    mapfile -t stems < <(recordings "$kind")
    run_fit "program $program: $name" "${stems[@]}" --note "$note" \
        --explore 8 --rounds 60 --passes 2 --level-on hits \
        --bank "$previous" --program "$program" --name "$name" --save-bank "$work/bank.$program"
    previous="$work/bank.$program"
    program=$((program + 1))
done
# Program 5, the hi-hat close mic's band with its open hi-hats on a note of
# their own: 120 ms after each hit the band judges how far the hit has
# fallen below its peak, and one that has fallen less than 10 dB still rings
# and sends 46 instead of 42. On the whole-kit songs of the sampled kits
# (qztympora-render --style kit) closed hi-hats have fallen 18 to 25 dB by
# then, open ones 3 to 7 dB; 120 ms and 10 dB lie in the middle of the range
# that tells them apart on the fitting kits, and tell apart 99.5 % of the
# matched hi-hat hits of the held-out kits. It hears recordings as program
# 4 does, and its notes lie where program 4's do.
echo "== program 5: Hi-hat open and closed"
"$convert" --quiet --bank "$previous" --program 4 --set Ring1Time=120ms --set Ring1Fall=10dB \
    --set "Ring1Note=#46" --name "Hi-hat open and closed" --save-preset "$work/hihat-open.fxp"
"$convert" --quiet --bank "$previous" --program 5 --preset "$work/hihat-open.fxp" \
    --save-bank "$work/bank.5"
"$convert" --quiet --bank "$work/bank.5" --program 0 --save-bank "$work/bank.5"
{
    cat "$previous.offsets"
    awk '/^program / { copy = $2 == 4; if (copy) print "program 5"; next }
        copy { print; if ($1 == 42) { $1 = 46; print } }' "$previous.offsets"
} >"$work/bank.5.offsets"
previous="$work/bank.5"
cp "$previous" "$output"
cp "$previous.offsets" "$output.offsets"
echo "wrote $output and $output.offsets"
