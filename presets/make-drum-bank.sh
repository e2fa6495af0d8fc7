#!/usr/bin/env bash
# Makes QzTympora-drums.fxb, the bank that splits a drum recording into kick,
# snare and hi-hat: band 1 low pass 100 Hz -> note 36, band 2 band pass
# 200 Hz -> note 38, band 3 high pass 7 kHz -> note 42, all on MIDI channel 10
# with velocities measured from the hits. The settings go into program 0,
# which is current when the bank loads.
#
# Usage: presets/make-drum-bank.sh [CONVERTER] [OUTPUT.fxb]
#   CONVERTER defaults to build/tools/qztympora-convert of this repository.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
convert=${1:-$here/../build/tools/qztympora-convert}
output=${2:-$here/QzTympora-drums.fxb}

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

# Each threshold sits in the middle of the range that finds every hit of the
# generated recording (qztympora-drumgen) and nothing else: kick -24 to
# -14 dB, snare -26 to -20 dB, hi-hat -48 to -26 dB.
# The band pass has a peak gain of Q per section; -12 dB takes most of the
# resulting +24 dB back. The longer releases keep the envelopes of the low
# bands smooth between the peaks of their waves.
band 1 "Low pass" 100Hz 0.7 0dB 1ms 30ms -19dB 9dB 36
band 2 "Band pass" 200Hz 2 -12dB 1ms 20ms -23dB 9dB 38
band 3 "High pass" 7kHz 0.7 0dB 0.5ms 10ms -36dB 12dB 42

"$convert" --quiet "${settings[@]}" --set AudioOutputMode=Filtered --save-bank "$output"
echo "wrote $output"
