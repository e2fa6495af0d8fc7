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

packages=(cmake make g++ pkg-config libsndfile1-dev libgtest-dev libbenchmark-dev)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    if [[ $(id -u) -eq 0 ]]; then
        as_root=()
    elif command -v sudo >/dev/null; then
        as_root=(sudo)
    else
        echo "convert-demo: need root or sudo to install: ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}"
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" \
    --target QzTympora qztympora-convert qztympora-demo-recording

"$build/tools/qztympora-convert" "$demo/drums.wav" \
    --bank "$repo/presets/QzTympora-drums.fxb" \
    -o "$demo/drums.mid" --csv "$demo/drums.csv" "$@"
