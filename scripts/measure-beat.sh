#!/usr/bin/env bash
# Measures the converter on the written rock beat (qztympora-render
# --write-beat) played on General MIDI kits of Debian's SoundFont packages
# with libfluidsynth: FluidR3 (fluid-soundfont-gm) and TimGM6mb
# (timgm6mb-soundfont), at 44.1 kHz at several peak levels and at 48 and
# 96 kHz, rendered natively at each rate. Every recording is converted with
# each program asked for, once as the converter places its notes and once
# with --no-attack (the plug-in's own notes, as a host records them), and
# judged with qztympora-judge --beat.
#
# Usage: scripts/measure-beat.sh [options]
#   --build DIR        build tree with the tools (default build/)
#   --bank FILE.fxb    bank to judge (default presets/QzTympora-drums.fxb)
#   --programs "P..."  programs to convert with (default "0 1")
#   --levels "DB..."   peak levels of the 44.1 kHz renders (default
#                      "-1 -6 -20 -30"); 48 and 96 kHz are rendered at -6
#   --convert-arg ARG  passed on to every qztympora-convert run (repeatable)
#   --keep DIR         keep the renders, notes and truth in DIR
# Prints, per program, kit, rate and level, and placement ("attack" or
# "plugin" for --no-attack): the beat line of qztympora-judge --beat (kick
# and hi-hat strikes, snare notes on them, ghosts and accents found, their
# velocity offsets) and the per-note lines of kick, snare and hi-hat (open
# hi-hats counted as 42; the columns of qztympora-judge --header).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
bank=$here/presets/QzTympora-drums.fxb
programs="0 1"
levels="-1 -6 -20 -30"
convert_args=()
keep=
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --bank) bank=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    --levels) levels=$2; shift 2 ;;
    --convert-arg) convert_args+=("$2"); shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "measure-beat: unknown option $1" >&2; exit 1 ;;
    esac
done
render=$build/tools/qztympora-render
convert=$build/tools/qztympora-convert
judge=$build/tools/qztympora-judge
for tool in "$render" "$convert" "$judge"; do
    [ -x "$tool" ] || { echo "measure-beat: $tool is not built" >&2; exit 1; }
done
if [ -n "$keep" ]; then
    mkdir -p "$keep"
    work=$keep
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

"$render" --write-beat "$work/beat.mid"
takes=()
for kit in fluidr3-standard timgm6mb-standard; do
    for level in $levels; do takes+=("$kit:44100:$level"); done
    takes+=("$kit:48000:-6" "$kit:96000:-6")
done
echo "# program kit rate level placement | qztympora-judge columns ($("$judge" --header | tr -d '\n'))"
for take in "${takes[@]}"; do
    IFS=: read -r kit rate level <<<"$take"
    name=$kit-$rate-${level#-}
    "$render" --midi "$work/beat.mid" --kit "$kit" --rate "$rate" --peak "$level" \
        "$work/$name.wav" "$work/$name.csv"
    for program in $programs; do
        for placement in attack plugin; do
            extra=()
            [ "$placement" = attack ] || extra=(--no-attack)
            notes=$work/$name-p$program-$placement.csv
            "$convert" --quiet "$work/$name.wav" --bank "$bank" --program "$program" \
                ${convert_args[@]+"${convert_args[@]}"} "${extra[@]+"${extra[@]}"}" \
                --csv "$notes" -o "${notes%.csv}.mid"
            "$judge" --beat --alias 46=42 --note 36 --note 38 --note 42 \
                --label "$program $kit $rate $level $placement" "$work/$name.csv" "$notes"
        done
    done
done
