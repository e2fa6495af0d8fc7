#!/usr/bin/env bash
# Measures how the converter detects drums on sets of recordings with known
# hits: every recording at several recording levels (copies scaled to peak
# at each level), converted with each program of a bank, scored with
# qztympora-judge per set, level, program and note. A set is a folder of
# KIND-NAME.wav recordings and their truth-NAME.csv, as qztympora-drumgen
# --set and qztympora-render --set write them (for example
# build/realkits/heldout or fitset/heldout).
#
# Usage: scripts/measure-detection.sh [options] SET-DIR...
#   --build DIR        build tree with the tools (default build/)
#   --bank FILE.fxb    bank to judge (default presets/QzTympora-drums.fxb)
#   --levels "DB..."   peak levels in dBFS (default "-30 -18 -6 0"); "asis"
#                      judges the recordings as they are
#   --runs "P:KIND..." programs and the recordings they convert (default
#                      "0:mix 1:mix 2:kick 3:snare 4:hihat"); a mix is judged
#                      on notes 36, 38 and 42, a kick, snare or hi-hat stem on
#                      36, 38 or 42, with open hi-hats (46) counted as 42
#   --whole-kit        judge every note of the kit (36, 38, 42, 44, 46, 48, 47,
#                      45, 43, 41, 49, 51, 53; a mix on all of them, a toms
#                      stem on the toms, an overheads stem on 42, 46, 49, 51
#                      and 53) with open and closed hi-hats apart, and after
#                      each run a line of how open and closed hi-hats were
#                      told apart (qztympora-judge --open-closed)
#   --min-velocity V   hits quieter than V are optional
#   --convert-arg ARG  passed on to every qztympora-convert run (repeatable)
#   --jobs N           conversions at once (default: the processors, at most 6)
# Prints one line per set, level, program, kind and note: the columns of
# qztympora-judge --header after "set level program kind".
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
bank=$here/presets/QzTympora-drums.fxb
levels="-30 -18 -6 0"
runs="0:mix 1:mix 2:kick 3:snare 4:hihat"
jobs=$(($(nproc) < 6 ? $(nproc) : 6))
judge_args=(--alias 46=42)
whole_kit=false
convert_args=()
sets=()
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --bank) bank=$2; shift 2 ;;
    --levels) levels=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --whole-kit) whole_kit=true; shift ;;
    --min-velocity) judge_args+=(--min-velocity "$2"); shift 2 ;;
    --convert-arg) convert_args+=("$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "measure-detection: unknown option $1" >&2; exit 1 ;;
    *) sets+=("$1"); shift ;;
    esac
done
[ ${#sets[@]} -gt 0 ] || { echo "measure-detection: give at least one set folder" >&2; exit 1; }
convert=$build/tools/qztympora-convert
judge=$build/tools/qztympora-judge
for tool in "$convert" "$judge"; do
    [ -x "$tool" ] || { echo "measure-detection: $tool is not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if $whole_kit; then
    judge_args=("${judge_args[@]:2}" --open-closed)
fi

notes_of() {
    if $whole_kit; then
        case $1 in
        mix) echo "--note 36 --note 38 --note 42 --note 44 --note 46 --note 48 --note 47 --note 45" \
            "--note 43 --note 41 --note 49 --note 51 --note 53"; return ;;
        toms) echo "--note 48 --note 47 --note 45 --note 43 --note 41"; return ;;
        overheads) echo "--note 42 --note 46 --note 49 --note 51 --note 53"; return ;;
        hihat) echo "--note 42 --note 44 --note 46"; return ;;
        esac
    fi
    case $1 in
    mix) echo "--note 36 --note 38 --note 42" ;;
    kick) echo "--note 36" ;;
    snare) echo "--note 38" ;;
    hihat) echo "--note 42" ;;
    *) echo "measure-detection: no notes known for recordings of kind $1" >&2; exit 1 ;;
    esac
}

"$judge" --header | sed 's/^label/set level program kind/'
for set in "${sets[@]}"; do
    name=$(basename "$(dirname "$(cd "$set" && pwd)")")/$(basename "$set")
    for level in $levels; do
        dir=$work/$name/$level
        mkdir -p "$dir"
        # The conversions of this set and level, run a few at once.
        : >"$work/commands"
        for run in $runs; do
            program=${run%%:*} kind=${run#*:}
            for file in "$set"/"$kind"-*.wav; do
                base=$(basename "$file" .wav)
                input=$file
                if [ "$level" != asis ]; then
                    input=$dir/$base.wav
                    [ -e "$input" ] || "$judge" --scale-peak "$level" "$file" "$input"
                fi
                printf '%q ' "$convert" --quiet --bank "$bank" --program "$program" \
                    ${convert_args[@]+"${convert_args[@]}"} "$input" \
                    -o "$dir/$base.p$program.mid" --csv "$dir/$base.p$program.csv" >>"$work/commands"
                printf '>/dev/null\n' >>"$work/commands"
            done
        done
        xargs -P "$jobs" -d '\n' -I{} sh -c '{}' <"$work/commands"
        for run in $runs; do
            program=${run%%:*} kind=${run#*:}
            pairs=()
            for file in "$set"/"$kind"-*.wav; do
                base=$(basename "$file" .wav)
                pairs+=("$set/truth-${base#"$kind"-}.csv" "$dir/$base.p$program.csv")
            done
            # shellcheck disable=SC2046
            "$judge" "${judge_args[@]}" $(notes_of "$kind") --label "$name $level $program $kind" \
                "${pairs[@]}"
        done
        rm -rf "$dir"
    done
done
