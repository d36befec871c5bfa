#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo: corrects the bundled demo voice with the factory preset "Snappy C Major",
# through the built Zindra.clap (Detection Precise, a new instance's) and the zindra command
# (ZINDRA_DEMO_FORMAT=vst runs the VST module, Zindra.so, which detects Classic), draws the
# pitch before and after, and
# reports the intonation of every note before and after. The pitch in the plots and the
# figures comes from aubio's YIN detector, not from the plug-in.
#
#   scripts/demo.sh BUILD_DIR [OUT_DIR]
#
# BUILD_DIR is a configured and built tree (build.sh demo passes build/demo); OUT_DIR
# defaults to out/ in the project. Writes OUT_DIR/demo-corrected.wav, OUT_DIR/demo-pitch.png,
# OUT_DIR/demo-intonation.png and OUT_DIR/demo-intonation.csv.
set -euo pipefail

if (($# < 1 || $# > 2)); then
    echo "usage: scripts/demo.sh BUILD_DIR [OUT_DIR]" >&2
    exit 2
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$1" && pwd)
OUT=${2:-$ROOT/out}
ZINDRA=$BUILD/tools/zindra/zindra
case ${ZINDRA_DEMO_FORMAT:-clap} in
clap) PLUGIN=$BUILD/clap/Zindra.clap ;;
vst) PLUGIN=$BUILD/plugin/Zindra.so ;;
*)
    echo "demo: ZINDRA_DEMO_FORMAT is clap or vst, not $ZINDRA_DEMO_FORMAT" >&2
    exit 2
    ;;
esac
VOICE=$ROOT/examples/demo-voice.wav
PRESET="Snappy C Major"

for file in "$ZINDRA" "$PLUGIN"; do
    if [[ ! -e $file ]]; then
        echo "demo: $file is missing; build the tree first (./build.sh demo)" >&2
        exit 1
    fi
done
mkdir -p "$OUT"

# The command prints one line about the pitch (how far from the scale's notes the input
# and the output are); everything else it has to say goes to standard error.
summary=$("$ZINDRA" process "$VOICE" "$OUT/demo-corrected.wav" --plugin "$PLUGIN" \
    --preset "$PRESET" --compensate --plot "$OUT/demo-pitch.png")

shown() { # a path relative to the current folder when it lies below it
    local path=$1
    [[ $path == "$PWD"/* ]] && path=${path#"$PWD"/}
    echo "$path"
}
# The intonation report: each note of the take, how far off it was and where the
# correction put it.
"$ZINDRA" analyze "$VOICE" --plugin "$PLUGIN" --scale "C major" \
    --compare "$OUT/demo-corrected.wav" --csv "$OUT/demo-intonation.csv" \
    --plot "$OUT/demo-intonation.png"

echo
echo "Corrected voice:   $(shown "$OUT/demo-corrected.wav")"
echo "Pitch plot:        $(shown "$OUT/demo-pitch.png")"
echo "Intonation report: $(shown "$OUT/demo-intonation.png"), $(shown "$OUT/demo-intonation.csv")"
echo "Summary:           \"$PRESET\" on the demo voice; $summary"
