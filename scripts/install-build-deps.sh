#!/usr/bin/env bash
# Installs what the Linux build and its tests need on a Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
    libsndfile1-dev binutils libx11-dev libfreetype-dev libpng-dev fonts-dejavu-core man-db
# The LV2 face: its headers at build time, and lilv for its host test.
scripts/install-packages.sh --no-recommends lv2-dev liblilv-dev
# The sampled-kit renderer (tools/render) and its tests' General MIDI
# SoundFonts (the written beat is judged on both);
# libjack-jackd2-dev names the JACK that libfluidsynth-dev may depend on, as
# Debian's JACK 1 headers do not install beside Ardour's JACK 2.
scripts/install-packages.sh --no-recommends libfluidsynth-dev libjack-jackd2-dev timgm6mb-soundfont \
    fluid-soundfont-gm
