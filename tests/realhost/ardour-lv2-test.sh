#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# ardour-lv2-test.sh BUNDLE_DIR WORK_DIR: the LV2 plug-ins in Ardour 7 headless
# (scripts/ardour-lv2-check.sh), judged by aubio: on the mono and on the stereo track the
# tone 30 cents flat of A4 comes out on A4 within 5 cents after "Snappy C Major" was
# loaded from Ardour's preset list, at the dry export's level within 0.5 dB; Ardour lists
# the five presets and reports the plug-in's latency. Exit 77 (skipped) without Ardour.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
bundle=$1
work=$2
rm -rf "$work"
status=0
out=$("$root/scripts/ardour-lv2-check.sh" "$bundle" "$work") || status=$?
echo "$out"
[ $status -eq 77 ] && exit 77
[ $status -eq 0 ] || exit 1
for track in mono stereo; do
    for preset in "Subtle" "Subtle C Major" "Share the Pain" "Snappy C Major" "MIDI Fun"; do
        echo "$out" | grep -qx "preset $track $preset" || { echo "FAIL: $track lists no $preset"; exit 1; }
    done
    echo "$out" | grep -qx "loaded $track Snappy C Major" || { echo "FAIL: $track preset not loaded"; exit 1; }
    echo "$out" | grep -Eq "^latency $track [1-9][0-9]*$" || { echo "FAIL: $track reports no latency"; exit 1; }
    dry=$(python3 "$root/tests/lv2/measure.py" "$work/export/$track-dry.wav")
    wet=$(python3 "$root/tests/lv2/measure.py" "$work/export/$track-wet.wav")
    verdict=$(python3 -c "
import math
dry, dryLevel = map(float, '$dry'.split()); wet, wetLevel = map(float, '$wet'.split())
cents = 1200 * math.log2(wet / 440.0); flat = 1200 * math.log2(dry / 440.0)
ok = abs(cents) <= 5 and abs(wetLevel - dryLevel) <= 0.5 and flat < -20
print(('ok' if ok else 'FAIL') + ' dry %+.1f cents, wet %+.1f cents, level %+.2f dB' % (flat, cents, wetLevel - dryLevel))")
    echo "$track: $verdict"
    case $verdict in ok*) ;; *) status=1 ;; esac
done
exit $status
