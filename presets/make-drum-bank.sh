#!/usr/bin/env bash
# Makes QzTympora-drums.fxb. Its programs, all on MIDI channel 10 with
# velocities measured from the hits:
#   0 "Drum kit"         kick, snare and hi-hat on bands 1 to 3 (notes 36,
#                        38, 42) and two guard bands that send nothing,
#                        set by hand for the generator's demo kit;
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

# Program 0, by hand, for the generator's demo kit and for kits like it: it
# must find every hit of the demo recording and nothing else, and on the
# written rock beat (qztympora-render --write-beat, played on FluidR3 and
# TimGM6mb at 44.1, 48 and 96 kHz; scripts/measure-beat.sh) add no snare
# where kick and hi-hat strike together and find its ghost snares. Each value
# sits in (or near) the middle of the range that does both, measured on the
# demo and on the beat:
# - kick threshold -20 to -24 dB (the demo alone takes -24 to -14 dB; above
#   -20 dB the beat's quieter kicks first cross it on their second wave,
#   some 26 ms late);
# - the snare band sits on the shells' fundamental, narrow (Q 4) so that the
#   kick's overtones below it and the hi-hat stay out; its threshold -44 to
#   -47 dB finds at least 24 of the beat's 32 ghost snares (velocity 25 to
#   40) without the ring of the accents (a band at 200 Hz with Q 2, as
#   band 5 below, finds none of them at -23 dB);
# - hi-hat -48 to -26 dB; a re-arm on a rise of 1 to 9 dB finds the closed
#   hi-hat the beat plays right after an open one, whose ring keeps the band
#   from re-arming.
# Kick and snare re-arm on a rise of 4 dB too (2 to 5 dB keep the demo and
# the beat as they are): in a full mix the bass, keys and noise keep their
# envelopes above these low thresholds' re-arm levels, and without it the
# bands would fall silent after their first hit (the generator's songs on
# kits 13 and 17 keep kick F 0.91 to 1.0 and snare F 0.41 to 0.63 so).
# The band pass has a peak gain of Q per section; its filter gain takes most
# of the resulting gain back (-12 dB for Q 2, -24 dB for Q 4). The longer
# releases keep the envelopes of the low bands smooth between the peaks of
# their waves.
#
# Where kick and hi-hat strike together the snare band hears their sum, as
# loud as a ghost snare. Two guard bands, which send no notes and add nothing
# to the audio output, cancel what one drum makes of another (crosstalk
# cancel: a band's hit is dropped when a band of its group hit within 10 ms,
# the default window, and peaked that many dB louder than it):
# - band 4 hears the kick (a low pass at 180 Hz, threshold -16 to -36 dB
#   all work) and shares group 1 with the snare band, whose hits it cancels
#   from 13.5 dB louder (11 to 16 dB work: below, the demo's quiet snare
#   struck with a loud kick is lost; above, FluidR3's kick, whose body
#   reaches 225 Hz, gives snares; windows of 5 to 50 ms all work);
# - band 5 hears the snare as the old snare band did (200 Hz, Q 2,
#   threshold -32 to -46 dB all work) and shares group 2 with the kick band,
#   whose hits it cancels from 4.5 dB louder (3 to 6 dB work: below, the
#   demo loses a quiet kick struck with a loud snare; above, TimGM6mb's
#   snare accents, whose shells ring below 100 Hz, give kick notes).
# The plug-in sends each note on its hit's attack, looking back up to 10 ms
# (AttackWindow; 7 to 15 ms put the beat's notes within 2 ms of the hits,
# 5 ms leaves the kicks 3 to 4 ms late), so that a host records the notes on
# the hits; its latency grows by those 10 ms.
#
# The snare's velocities are spread out (compander ratio 0.5 with a gain of
# -65: the measure of a ghost snare and of an accent lies only about half as
# far apart as their velocities should) and the converter brings each
# recording's to the level 108 (the velocity beside the bank's offsets
# below), as it does those of the fitted programs: on the beat the ghost
# snares and the accents then come out a median within 4 of the velocities
# played on both kits (ratio 0.5 to 0.54 with gain -65 to -55 and levels
# 106 to 110 do); FluidR3's snare measures some 17 steps hotter than
# TimGM6mb's, which no one mapping without the level can serve.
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
# guard NUMBER GROUP, after its band: no notes, no audio, in the group.
guard() {
    settings+=(--set "MIDI$1State=Off" --set "Audio$1State=Off" --set "Crosstalk$1Group=#$2")
}
band 1 "Low pass" 100Hz 0.7 0dB 1ms 30ms -22dB 9dB 36
band 2 "Band pass" 225Hz 4 -24dB 1ms 20ms -46dB 9dB 38
band 3 "High pass" 7kHz 0.7 0dB 0.5ms 10ms -36dB 12dB 42
band 4 "Low pass" 180Hz 0.7 0dB 1ms 30ms -26dB 9dB 36
guard 4 1
band 5 "Band pass" 200Hz 2 -12dB 1ms 20ms -38dB 9dB 38
guard 5 2
settings+=(--set "Crosstalk2Group=#1" --set "Crosstalk2Ratio=13.5dB"
    --set "Crosstalk1Group=#2" --set "Crosstalk1Ratio=4.5dB"
    --set "Rearm1Rise=4dB" --set "Rearm2Rise=4dB" --set "Rearm3Rise=4dB" --set "AttackWindow=10ms"
    --set "MIDI2CompanderRatio=#0.5" --set "MIDI2CompanderGain=#-65")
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
# qztympora-fit keeps the lines as it adds the fitted programs' own. The
# snare's line gives the median offset of its notes from the demo's hits
# (the plug-in puts them on the attacks itself) and its velocity level.
printf 'program 0\nlevel -6.0dB\n38 +0.2ms attack +0.2ms velocity 108.0\n' >"$work/bank.0.offsets"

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
