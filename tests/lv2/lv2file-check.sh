#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# lv2file-check.sh BUNDLE_DIR WORK_DIR: Debian's lv2file renders a tone 30
# cents flat of A4 through "Zindra Mono" (a mono file) and "Zindra" (a
# stereo file) with the plug-ins' defaults and with the "Snappy C Major"
# preset; aubiopitch (aubio-tools) measures the output, which must sit on
# A4 within 5 cents, at the input's level within 0.5 dB.
set -eu
bundle=$(cd "$1" && pwd)
work=$(mkdir -p "$2" && cd "$2" && pwd)
for tool in lv2file aubiopitch python3; do
    command -v $tool >/dev/null || { echo "missing $tool"; exit 1; }
done
export LV2_PATH=$(dirname "$bundle")

python3 - "$work" <<'PY'
import math, struct, sys, wave
work = sys.argv[1]
rate, seconds = 48000, 2.5
f = 440.0 * 2 ** (-30 / 1200)
frames = [0.5 * math.sin(2 * math.pi * f * i / rate) for i in range(int(rate * seconds))]
for name, channels in (("mono", 1), ("stereo", 2)):
    with wave.open(f"{work}/in-{name}.wav", "wb") as w:
        w.setnchannels(channels); w.setsampwidth(2); w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(x * 32767)) * channels for x in frames))
PY

# The median pitch (Hz) and the level (dB) of channel 0 after the first second.
measure() {
    python3 "$(dirname "$0")/measure.py" "$1"
}

status=0
read in_pitch in_level <<EOF2
$(measure "$work/in-mono.wav")
EOF2
for run in "mono|https://zindra.example.org/lv2/zindra-mono|" "stereo|https://zindra.example.org/lv2/zindra|" \
           "mono|https://zindra.example.org/lv2/zindra-mono|Snappy C Major" \
           "stereo|https://zindra.example.org/lv2/zindra|Snappy C Major"; do
    kind=${run%%|*}; rest=${run#*|}; uri=${rest%%|*}; preset=${rest#*|}
    out="$work/out-$kind-$(echo "${preset:-defaults}" | tr ' ' '-').wav"
    rm -f "$out"
    if [ -n "$preset" ]; then
        lv2file -i "$work/in-$kind.wav" -o "$out" -P "$preset" "$uri" >"$work/lv2file.log" 2>&1 || true
    else
        lv2file -i "$work/in-$kind.wav" -o "$out" "$uri" >"$work/lv2file.log" 2>&1 || true
    fi
    if [ ! -s "$out" ]; then
        echo "lv2file made no output for $uri ${preset}:"; cat "$work/lv2file.log"; exit 1
    fi
    read pitch level <<EOF2
$(measure "$out")
EOF2
    verdict=$(python3 -c "
import math
cents = 1200 * math.log2($pitch / 440.0)
ok = abs(cents) <= 5 and abs($level - $in_level) <= 0.5
print(('ok' if ok else 'FAIL') + ' %+.1f cents, level %+.2f dB' % (cents, $level - $in_level))")
    echo "$uri ${preset:-(defaults)}: in $in_pitch Hz, out $pitch Hz: $verdict"
    case $verdict in ok*) ;; *) status=1 ;; esac
done
exit $status
