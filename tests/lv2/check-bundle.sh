#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-bundle.sh BUNDLE_DIR: the LV2 tools' view of the built Zindra.lv2.
# - lv2_validate (sord_validate against the schemas lv2-dev installs) finds
#   no error and no warning in the bundle's Turtle;
# - lv2info lists both plug-ins with every port, their units' plug-in data,
#   ranges, the latency port, the UI and the five presets.
set -eu
bundle=$(cd "$1" && pwd)
for tool in lv2_validate sord_validate lv2info; do
    command -v $tool >/dev/null || { echo "missing $tool (lv2-dev, sordi, lilv-utils)"; exit 1; }
done
log=$(mktemp)
trap 'rm -f "$log"' EXIT

lv2_validate "$bundle"/*.ttl >"$log" 2>&1 || { cat "$log"; exit 1; }
grep -q "Found 0 errors" "$log" || { cat "$log"; echo "lv2_validate reports errors"; exit 1; }
if grep -qi "^warning" "$log"; then cat "$log"; echo "lv2_validate warns"; exit 1; fi

fail() { echo "$1"; cat "$log"; exit 1; }
for uri in https://zindra.example.org/lv2/zindra https://zindra.example.org/lv2/zindra-mono; do
    LV2_PATH=$(dirname "$bundle") lv2info "$uri" >"$log" 2>&1 || fail "lv2info $uri failed"
    case $uri in
        *mono) ports=36; name="Zindra Mono" ;;
        *) ports=38; name="Zindra" ;;
    esac
    grep -q "Name: *$name\$" "$log" || fail "$uri: no name $name"
    grep -q "Has latency: *yes, reported by port 27" "$log" || fail "$uri: no latency port"
    grep -q "https://zindra.example.org/lv2/zindra#ui" "$log" || fail "$uri: no UI"
    grep -q "ui#X11UI" "$log" || fail "$uri: UI not X11"
    [ "$(grep -c "^	Port [0-9]*:" "$log")" -eq $ports ] || fail "$uri: not $ports ports"
    for preset in "Subtle" "Subtle C Major" "Share the Pain" "Snappy C Major" "MIDI Fun"; do
        grep -q "^	 *$preset\$" "$log" || fail "$uri: no preset $preset"
    done
    for symbol in MinFreq MaxFreq Gate Speed CorThrsh CorAmt CorAtk CorRel Note00 Note11 \
                  MidiMode BendAmt VibAmt VibSpeed Calib Detection VibKeep Transp Formant FormShft Mix \
                  enabled latency midi_in; do
        grep -q "Symbol: *$symbol\$" "$log" || fail "$uri: no port $symbol"
    done
    grep -q "Maximum: *2000.000000" "$log" || fail "$uri: no frequency range"
    grep -q "port-props#logarithmic" "$log" || fail "$uri: no logarithmic port"
    grep -q "lv2core#enabled" "$log" || fail "$uri: no enabled designation"
    grep -q '1 = "Precise"' "$log" || fail "$uri: no Detection scale points"
done
echo "Zindra.lv2: valid; both plug-ins listed"
