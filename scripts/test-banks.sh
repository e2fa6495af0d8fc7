#!/usr/bin/env bash
# Remakes the shipped drum bank and its note offsets with
# presets/make-drum-bank.sh (generated songs on synthesised and sampled kits,
# qztympora-fit with fixed seeds and counts) and checks that both come out
# byte for byte as committed. The search takes about 22 minutes of
# processor time, proportionally longer on fewer processors.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(($(nproc) < 6 ? $(nproc) : 6))

scripts/install-build-deps.sh
# The SoundFonts of the sampled kits the programs are fitted on.
scripts/install-packages.sh --no-recommends avldrums.lv2-soundfont fluid-soundfont-gm \
    musescore-general-soundfont-small

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target qztympora-fit qztympora-drumgen qztympora-render qztympora-convert \
    QzTympora

remade=$(mktemp --suffix=.fxb)
trap 'rm -f "$remade" "$remade.offsets"' EXIT
presets/make-drum-bank.sh build "$remade"
if ! cmp presets/QzTympora-drums.fxb "$remade"; then
    echo "the remade drum bank differs from presets/QzTympora-drums.fxb" >&2
    exit 1
fi
if ! diff -u presets/QzTympora-drums.fxb.offsets "$remade.offsets"; then
    echo "the remade note offsets differ from presets/QzTympora-drums.fxb.offsets" >&2
    exit 1
fi
echo "the drum bank and its note offsets remake byte for byte"
