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
demo=$build/demo

"$repo/scripts/install-build-deps.sh"

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" \
    --target QzTympora qztympora-convert qztympora-demo-recording

"$build/tools/qztympora-convert" "$demo/drums.wav" \
    --bank "$repo/presets/QzTympora-drums.fxb" \
    -o "$demo/drums.mid" --csv "$demo/drums.csv" "$@"
