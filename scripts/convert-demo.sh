#!/usr/bin/env bash
# The main job from a fresh Debian 12 machine: installs what the build needs,
# builds the plug-in and the converter (Release, in build/), generates the
# demo drum recording and turns it into a MIDI file with the drum bank.
#
#   scripts/convert-demo.sh [more converter options, e.g. --tempo 100]
#
# Results: build/demo/drums.mid and build/demo/drums.csv, made from
# build/demo/drums.wav (ground truth in build/demo/drums-groundtruth.csv).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build

"$repo/scripts/install-build-deps.sh"

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" \
    --target QzTympora qztympora-convert qztympora-demo-recording

# From the repository, so that the summary line names the MIDI file as the
# README shows it: build/demo/drums.mid.
cd "$repo"
build/tools/qztympora-convert build/demo/drums.wav --bank presets/QzTympora-drums.fxb \
    -o build/demo/drums.mid --csv build/demo/drums.csv "$@"
