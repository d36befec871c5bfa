#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""measure.py FILE.wav [SKIP_SECONDS]: the median pitch (Hz) that aubiopitch (aubio-tools,
yin) finds in FILE after SKIP_SECONDS (default 1), and the RMS level (dB) of its first
channel over the same stretch, printed as "HZ DB"."""
import math
import statistics
import struct
import subprocess
import sys
import wave

path = sys.argv[1]
skip = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
lines = subprocess.run(["aubiopitch", "-i", path, "-u", "hz", "-p", "yin"], check=True,
                       capture_output=True, text=True).stdout.splitlines()
pitches = [float(p) for t, p in (l.split()[:2] for l in lines if l.strip())
           if float(t) > skip and float(p) > 0]
with wave.open(path) as w:
    frames, channels, width, rate = w.getnframes(), w.getnchannels(), w.getsampwidth(), w.getframerate()
    data = w.readframes(frames)
if width == 2:
    samples, scale = struct.unpack("<%dh" % (frames * channels), data), 32768.0
elif width == 3:
    samples = [int.from_bytes(data[i:i + 3], "little", signed=True) for i in range(0, len(data), 3)]
    scale = 8388608.0
else:
    samples, scale = struct.unpack("<%di" % (frames * channels), data), 2147483648.0
first = [s / scale for s in samples[::channels][int(rate * skip):]]
rms = math.sqrt(sum(x * x for x in first) / max(1, len(first)))
print("%.3f %.3f" % (statistics.median(pitches) if pitches else 0.0,
                     20 * math.log10(rms) if rms > 0 else -200.0))
