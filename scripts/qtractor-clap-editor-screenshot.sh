#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Qtractor 0.9.31 (Debian) with Zindra.clap on an audio track and its editor
# open, under a private Xvfb and a private JACK server on the dummy driver;
# writes docs/qtractor-clap-editor.png and docs/qtractor-clap-plugins.png
# (the plug-in dialog listing both CLAP plug-ins). Qtractor's ALSA MIDI side
# cannot start without /dev/snd/seq; its audio side runs on JACK.
#   scripts/qtractor-clap-editor-screenshot.sh BUILD_DIR [DISPLAY_NUMBER]
# The clicks are at the places Qtractor's dialogs take on a 1280 x 1024
# screen: Track > Add Track..., Audio, the Plugins tab, Add..., type CLAP,
# the search field, then a double click on "Zindra".
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build/default}")
NUMBER=${2:-117}
for tool in Xvfb xdotool import convert jackd qtractor; do
    command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install qtractor xvfb xdotool imagemagick)"; exit 1; }
done
WORK=$(mktemp -d)
chmod 700 "$WORK"
mkdir -p "$WORK/home/.clap"
cp "$BUILD/clap/Zindra.clap" "$WORK/home/.clap/"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK" DISPLAY=":$NUMBER"
export JACK_DEFAULT_SERVER="zindra-$$"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
XVFB=$!
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$WORK/jack.log" 2>&1 &
JACK=$!
cleanup() {
    kill "${QTRACTOR:-}" 2>/dev/null || true
    sleep 1
    kill "$JACK" "$XVFB" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
sleep 2
(cd "$WORK" && exec qtractor >"$WORK/qtractor.log" 2>&1) &
QTRACTOR=$!
sleep 8
step() { xdotool mousemove "$1" "$2" click ${3:-} 1; sleep "${4:-1}"; }
xdotool key Return; sleep 1          # the note that the MIDI engine is missing
step 97 8                             # Track
step 141 29 "" 2                      # Add Track...
step 318 358 "" 0.5                   # Audio
step 378 228                          # Plugins
step 667 262 "" 4                     # Add...
step 749 238                          # plug-in type
step 733 305 "" 3                     # CLAP
step 491 238 "" 0.3                   # search
xdotool type --delay 50 Zindra; sleep 2
import -window root "$WORK/plugins.png"
step 330 279 "--repeat 2 --delay 80" 5 # "Zindra": added, its editor opens
import -window root "$WORK/editor.png"
kill -0 "$QTRACTOR" || { echo "qtractor ended"; cat "$WORK/qtractor.log"; exit 1; }
convert "$WORK/editor.png" -crop 1024x768+0+0 +repage "$ROOT/docs/qtractor-clap-editor.png"
convert "$WORK/plugins.png" -crop 520x270+280+200 +repage "$ROOT/docs/qtractor-clap-plugins.png"
echo "wrote docs/qtractor-clap-editor.png and docs/qtractor-clap-plugins.png"
