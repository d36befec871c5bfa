#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the demo voice examples/demo-voice.wav: a synthetic singing voice,
about eight seconds of mono 16-bit audio at 44.1 kHz, that sings three short
phrases in C major about a third of a semitone out of tune.

Every note is 18 to 32 cents sharp or flat, starts with a small scoop from
below and carries a light vibrato, so the pitch graph shows a wavering trace
beside the note rows, and the factory preset "Snappy C Major" pulls each note
audibly onto its pitch. The voice is made the classic way: a glottal pulse
train (Rosenberg's flow pulse, differentiated for the lips' radiation) with a
breath of noise, through four formant resonators that glide from vowel to
vowel. Everything is deterministic, so running the script again gives the
same file byte for byte.

Usage: scripts/make-demo-voice.py [OUT.wav]
Needs only the Python 3 standard library.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 44100

# The melody: (note name, octave, length in seconds, detune in cents, vowel).
# None as the note is a rest. All notes belong to C major.
MELODY = [
    ("C", 4, 0.42, +30, "a"), ("D", 4, 0.42, -25, "o"), ("E", 4, 0.42, +32, "a"),
    ("F", 4, 0.42, -18, "e"), ("G", 4, 0.95, +25, "a"),
    (None, 0, 0.40, 0, None),
    ("A", 4, 0.40, -32, "o"), ("G", 4, 0.40, +30, "a"), ("E", 4, 0.40, -25, "e"),
    ("D", 4, 0.40, +32, "o"), ("C", 4, 0.95, -30, "a"),
    (None, 0, 0.40, 0, None),
    ("E", 4, 0.36, -32, "a"), ("G", 4, 0.36, +20, "a"), ("B", 4, 0.36, +32, "o"),
    ("C", 5, 1.10, -28, "a"),
    (None, 0, 0.30, 0, None),
]

SEMITONES = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}

# Formant frequencies and bandwidths in Hz of the sung vowels (a tenor-ish
# voice): "a" as in father, "o" as in more, "e" as in bed.
VOWELS = {
    "a": ((730, 80), (1090, 90), (2440, 120), (3400, 180)),
    "o": ((500, 70), (850, 80), (2400, 120), (3300, 180)),
    "e": ((530, 70), (1840, 100), (2480, 120), (3500, 180)),
}


def note_frequency(name, octave):
    """Equal-tempered frequency with A4 = 440 Hz."""
    return 440.0 * 2.0 ** ((SEMITONES[name] + 12 * (octave - 4)) / 12.0)


def pitch_and_level_tracks():
    """Per-sample fundamental frequency (0 in rests), loudness and vowel
    formants, following the melody with legato glides inside a phrase."""
    freq, level, formants = [], [], []
    rng = random.Random(7)
    previous = None
    for index, (name, octave, length, cents, vowel) in enumerate(MELODY):
        count = int(round(length * RATE))
        if name is None:
            freq.extend([0.0] * count)
            level.extend([0.0] * count)
            formants.extend([VOWELS["a"]] * count)
            previous = None
            continue
        target = note_frequency(name, octave) * 2.0 ** (cents / 1200.0)
        following = MELODY[index + 1][0] if index + 1 < len(MELODY) else None
        vibrato_rate = 5.2 + rng.uniform(-0.3, 0.3)
        vibrato_phase = rng.uniform(0, 2 * math.pi)
        drift = rng.uniform(-3, 3)
        start_formants = VOWELS[previous[1]] if previous else VOWELS[vowel]
        for i in range(count):
            t = i / RATE
            # Pitch: from a phrase start, a scoop of 60 cents from below over
            # 90 ms; inside a phrase, a 60 ms glide from the previous note.
            if previous is None:
                scoop = -60.0 * max(0.0, 1.0 - t / 0.09) ** 2
                f = target * 2.0 ** (scoop / 1200.0)
            elif t < 0.06:
                u = t / 0.06
                u = u * u * (3 - 2 * u)
                f = previous[0] * (target / previous[0]) ** u
            else:
                f = target
            # Vibrato grows in after 150 ms to 10 cents, plus a slow drift;
            # with the detune that keeps every note within 45 cents of its
            # pitch, nearer to it than to any neighbour.
            depth = 10.0 * min(1.0, max(0.0, (t - 0.15) / 0.25))
            wobble = depth * math.sin(2 * math.pi * vibrato_rate * t + vibrato_phase)
            f *= 2.0 ** ((wobble + drift * t / length) / 1200.0)
            freq.append(f)
            # Loudness: soft onset at a phrase start, a slight dip at note
            # changes, a fade before a rest.
            a = 1.0
            if previous is None:
                a = min(1.0, t / 0.05)
            else:
                a = 0.82 + 0.18 * min(1.0, t / 0.06)
            remaining = (count - i) / RATE
            if following is None:
                a *= min(1.0, remaining / 0.12)
            level.append(a)
            # Vowel: glide over 50 ms from the previous vowel.
            u = min(1.0, t / 0.05)
            formants.append(tuple(
                (fa + (fb - fa) * u, ba + (bb - ba) * u)
                for (fa, ba), (fb, bb) in zip(start_formants, VOWELS[vowel])))
        previous = (target, vowel)
    return freq, level, formants


def glottal_source(freq, level):
    """Differentiated Rosenberg pulses at the given per-sample frequency,
    with a little aspiration noise that follows the pulse."""
    rng = random.Random(11)
    out = []
    phase = 0.0
    flow_previous = 0.0
    open_fraction, closing_fraction = 0.42, 0.16
    for f, a in zip(freq, level):
        if f <= 0.0 or a <= 0.0:
            out.append(0.0)
            flow_previous = 0.0
            phase = 0.0
            continue
        # A little jitter keeps the pulses from sounding mechanical.
        phase += f * (1.0 + rng.uniform(-0.004, 0.004)) / RATE
        if phase >= 1.0:
            phase -= 1.0
        if phase < open_fraction:
            flow = 0.5 * (1.0 - math.cos(math.pi * phase / open_fraction))
        elif phase < open_fraction + closing_fraction:
            flow = math.cos(0.5 * math.pi * (phase - open_fraction) / closing_fraction)
        else:
            flow = 0.0
        derivative = flow - flow_previous
        flow_previous = flow
        breath = rng.gauss(0.0, 1.0) * 0.012 * (0.3 + flow)
        out.append(a * (derivative * 40.0 + breath))
    return out


def formant_filter(source, formants):
    """Four band-pass resonators in parallel, their centre frequencies and
    bandwidths changing sample by sample, plus a little of the source itself
    for the air above the formants. Parallel resonators keep the upper
    harmonics that a cascade of four would roll off steeply."""
    gains = (1.0, 0.6, 0.28, 0.2)
    states = [[0.0, 0.0] for _ in range(4)]
    out = []
    x1 = x2 = 0.0
    for x, bank in zip(source, formants):
        y = 0.04 * x
        for k, (fc, bw) in enumerate(bank):
            r = math.exp(-math.pi * bw / RATE)
            b1 = 2.0 * r * math.cos(2.0 * math.pi * fc / RATE)
            b2 = -r * r
            # Zeros at 0 Hz and at the Nyquist frequency; about unity gain
            # at the centre frequency.
            s = states[k]
            v = 0.5 * (1.0 - r * r) * (x - x2) + b1 * s[0] + b2 * s[1]
            s[1], s[0] = s[0], v
            y += gains[k] * v
        x2, x1 = x1, x
        out.append(y)
    return out


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.5 * 32767.0 / peak  # peak at -6 dBFS
    rng = random.Random(3)
    frames = bytearray()
    for s in samples:
        # Triangular dither of one least significant bit.
        v = s * scale + rng.random() - rng.random()
        frames += struct.pack("<h", max(-32768, min(32767, int(round(v)))))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "examples", "demo-voice.wav")
    path = sys.argv[1] if len(sys.argv) > 1 else default
    freq, level, formants = pitch_and_level_tracks()
    voice = formant_filter(glottal_source(freq, level), formants)
    # A first-order high-pass at 60 Hz removes any offset, and a one-pole
    # low-pass at 7 kHz softens the buzz of the bare pulses up high.
    c = math.exp(-2.0 * math.pi * 60.0 / RATE)
    d = math.exp(-2.0 * math.pi * 7000.0 / RATE)
    x_prev = y_prev = z = 0.0
    clean = []
    for x in voice:
        y = c * (y_prev + x - x_prev)
        x_prev, y_prev = x, y
        z = (1.0 - d) * y + d * z
        clean.append(z)
    write_wav(path, clean)
    print("wrote %s (%.2f s)" % (os.path.normpath(path), len(clean) / RATE))


if __name__ == "__main__":
    main()
