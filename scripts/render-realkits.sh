#!/usr/bin/env bash
# Renders the sampled-kit recordings (qztympora-render --set): the drum
# generator's songs played on the acoustic kits of Debian's SoundFont
# packages, fitting kits in OUTPUT/fit and held-out kits in OUTPUT/heldout,
# described in OUTPUT/README.txt. The same bytes on every run and machine.
#
# Usage: scripts/render-realkits.sh [BUILD-DIR] [OUTPUT]
#   BUILD-DIR defaults to build/ of this repository, OUTPUT to BUILD-DIR/realkits.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
output=${2:-$build/realkits}
"$here/scripts/install-packages.sh" --no-recommends libfluidsynth-dev libjack-jackd2-dev \
    avldrums.lv2-soundfont fluid-soundfont-gm timgm6mb-soundfont musescore-general-soundfont-small
[ -e "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(($(nproc) < 6 ? $(nproc) : 6))" --target qztympora-render >/dev/null
# Written beside and then moved, so a reader never sees half a set.
rm -rf "$output.partial"
"$build/tools/qztympora-render" --set "$output.partial"
rm -rf "$output"
mv "$output.partial" "$output"
echo "wrote $output"
