#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The sound benchmark: how well each detection corrects a voice, graded by
an outside pitch detector (aubio), beside x42-plugins' autotune ("fat1",
through lv2file) as the reference.

    bench/sound/run.py [--build build/default] [--out bench/sound/out]

Needs the Debian packages python3-aubio, python3-numpy, python3-scipy,
python3-matplotlib, lv2file and x42-plugins (scripts/packages.txt), and a
build of the zindra_render target. Writes results.md (the table), one
pitch plot per clip, splices.md (where Classic's bursts come from) and
latency.md (what each corrector reports and delivers).

The correctors: Zindra's three detections (Classic, Precise, Live), each
graded at the latency it reports, and fat1 in its normal mode and in its
fast mode (its "Fast Correction", for monitoring), which is graded at the
latency it delivers on an in-tune voice.

Material: a synthetic voice with a known pitch curve, made here (detuned
notes, vibrato, drift, gaps, several vowels), at 44.1 and 48 kHz, corrected
to C major with "Snappy C Major" (fat1 on the C major notes at full
correction), and gently with "Subtle C Major". Real monophonic recordings
with their own onsets, noise and room, fetched at run time with apt-get
download and checked against their checksum: solo sung phrases (scratch's
vocal samples, CC-BY-SA-3.0; csoundqt-examples' AndItsAll.wav, LGPL-2.1+)
and solo instruments (lmms-common, GPL-2+), corrected chromatically with
"Share the Pain" (fat1 on all notes) and "Subtle".

The input's centre is its aubio pitch through a centred running median over
200 ms (one cycle of a 5 Hz vibrato; unvoiced frames left out): the note a
singer means, where a figure taken against the instantaneous pitch would
count a hard correction that flattens a wide vibrato as pulling the voice.

    bench/sound/run.py --self-check

grades planted faults instead (a copy shifted by a semitone, an exact copy,
a copy with a wide vibrato flattened onto its centre's note; copies of the
in-tune voice delayed by known amounts for the delivered latency) and fails
when the figures do not tell them apart.

Figures per clip and corrector, over frames that aubio finds voiced in both
the input and the output:
  med, p90   distance of the output pitch to the nearest allowed note, cents
  in5        share of frames within 5 cents of an allowed note
  vib        residual vibrato: output against input depth in the 3-9 Hz band
             of the pitch curve, over stretches on one note
  odd        frames on a note that is not the input's nearest (within 30 ms,
             read with a looser confidence gate of 0.5)
  wrong      wrong-note frames: frames whose output is on another note than
             the allowed one nearest the input's centre, among the frames
             whose centre lies within 30 cents of that note, %
  pulled     pulled frames: frames whose output is on another note than the
             one nearest the input's centre and more than 60 cents from the
             centre, % of the frames with a centre; and the longest stretch
             of consecutive such frames, s
  score      synthetic voice only: frames whose output is on the note the
             synthetic score names (in any octave), %
  hold       with VibKeep only: the largest distance of a held note's mean
             output pitch from its note (over the stretches of "vib"), cents
  flips      output note changes per second while the input lies more than
             30 cents from every allowed note (near a boundary); a change
             by whole octaves does not count
  burst      loudest 5 ms frame above 0.45 fs, output against input, dB
  bursts/s   5 ms frames above 0.45 fs at least 10 dB above the input's, per
             voiced second
  level      output RMS against input RMS, dB
"""

import argparse
import os
import subprocess
import sys
import tempfile

try:
    import aubio
    import numpy as np
    from scipy import signal
except ImportError as missing:
    # The self-check is skipped (77) where the Debian packages are missing.
    print("needs python3-aubio, python3-numpy and python3-scipy: %s" % missing)
    sys.exit(77 if "--self-check" in sys.argv else 1)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

C_MAJOR = [0, 2, 4, 5, 7, 9, 11]  # pitch classes above C
CHROMATIC = list(range(12))

# ---------------------------------------------------------------------------
# The synthetic voice


VOWELS = {
    "a": ((730, 80), (1090, 90), (2440, 120), (3400, 180)),
    "o": ((500, 70), (850, 80), (2400, 120), (3300, 180)),
    "e": ((530, 70), (1840, 100), (2480, 120), (3500, 180)),
    "i": ((300, 60), (2250, 100), (2900, 140), (3500, 180)),
    "u": ((320, 60), (800, 80), (2300, 120), (3200, 180)),
}


def synthetic_voice(fs, base_midi, seed, shift=0.0, depth=12.0, detune=45.0, flatten=False,
                    named=False):
    """A sung line in C major: (signal, f0 per sample, 0 in gaps). Every
    third note is breathy (more noise, fewer upper harmonics) and every
    third creaky (a few cents of random jitter and a subharmonic: every
    other glottal cycle weaker). For the self-check's planted faults: shift
    moves every pitch by that many cents; depth is the vibrato's in cents;
    detune bounds each note's detuning (cents); flatten sings every note
    exactly on its named note, without detune, drift, scoop, vibrato or
    jitter. With named, a third value: the MIDI note the score names per
    sample (0 in gaps)."""
    rng = np.random.default_rng(seed)
    degrees = [0, 2, 4, 5, 7, 9, 11, 12]
    notes = []
    for k in range(18):
        midi = base_midi + degrees[rng.integers(0, len(degrees))]
        off = rng.uniform(-1, 1) * detune
        length = rng.uniform(0.35, 0.9)
        gap = rng.uniform(0.08, 0.3) if rng.random() < 0.4 else 0.0
        notes.append((midi, off, length, gap, "aoeiu"[k % 5]))
    total = sum(n[2] + n[3] for n in notes) + 0.3
    count = int(total * fs)
    f0 = np.zeros(count)
    score = np.zeros(count)
    amp = np.zeros(count)
    vowel_of = np.full(count, -1)
    breath = np.full(count, 0.02)
    sub = np.zeros(count)
    jitter = signal.lfilter(*signal.butter(2, 60, fs=fs), rng.standard_normal(count))
    jitter *= 6 / max(1e-9, np.std(jitter))  # cents
    t = 0.1
    for index, (midi, off, length, gap, vowel) in enumerate(notes):
        a, b = int(t * fs), int((t + length) * fs)
        tt = np.arange(b - a) / fs
        rate = rng.uniform(5.0, 6.0)
        grown = depth * np.clip(tt / 0.25, 0, 1)  # vibrato grows in
        drift = rng.uniform(-10, 10) * tt / length
        scoop = -40 * np.exp(-tt / 0.04)
        cents = off + drift + scoop + grown * np.sin(2 * np.pi * rate * tt)
        if index % 3 == 1:
            breath[a:b] = 0.15
        elif index % 3 == 2:
            cents = cents + jitter[a:b]
            sub[a:b] = 0.35
        if flatten:
            cents = np.zeros_like(tt)
        f0[a:b] = 440 * 2 ** ((midi - 69 + (cents + shift) / 100) / 12)
        score[a:b] = midi
        env = np.minimum(1, np.minimum(tt / 0.03, (length - tt) / 0.04))
        amp[a:b] = 0.3 * np.clip(env, 0, 1)
        vowel_of[a:b] = index
        t += length + gap
    phase = 2 * np.pi * np.cumsum(f0) / fs
    source = np.zeros(count)
    top = np.maximum(f0, 1)
    for k in range(1, 80):
        alive = k * top < 0.45 * fs
        if not alive.any():
            break
        source += np.where(alive, np.sin(k * phase) / k ** 1.2, 0)
    source *= 1 + sub * np.cos(phase / 2)
    source += breath * rng.standard_normal(count)
    out = np.zeros(count)
    for index, (_, _, _, _, vowel) in enumerate(notes):
        where = np.nonzero(vowel_of == index)[0]
        if len(where) == 0:
            continue
        seg = source[where[0]: where[-1] + 1]
        for fc, bw in VOWELS[vowel]:
            r = np.exp(-np.pi * bw / fs)
            th = 2 * np.pi * fc / fs
            seg = signal.lfilter([1 - r], [1, -2 * r * np.cos(th), r * r], seg)
        out[where[0]: where[-1] + 1] = seg
    out *= amp
    out *= 0.3 / max(1e-9, np.max(np.abs(out)))
    if named:
        return out.astype(np.float32), f0, score
    return out.astype(np.float32), f0


# ---------------------------------------------------------------------------
# Running the correctors


def run_zindra(build, x, fs, detection, program, splices=None, options=()):
    """Zindra's engine over x; options are further zindra_render options
    (the voice controls, VibKeep)."""
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.f32"), os.path.join(tmp, "out.f32")
        x.astype(np.float32).tofile(src)
        cmd = [os.path.join(build, "bench", "zindra_render"), "--detection", detection,
               "--program", program, "--rate", str(fs), *options, src, dst]
        if splices:
            cmd.append(splices)
        subprocess.run(cmd, check=True)
        return np.fromfile(dst, dtype=np.float32)


def zindra_latency(build, detection, fs):
    """The latency Zindra reports to hosts in a detection at rate fs,
    samples."""
    out = subprocess.run([os.path.join(build, "bench", "zindra_render"), "--latency",
                          "--detection", detection, "--rate", str(fs)],
                         check=True, capture_output=True, text=True)
    return int(out.stdout)


def run_fat1(x, fs, allowed, fast=False):
    """fat1 at its strongest (full correction, its fastest filter, 0.02) on
    the allowed notes (pitch classes above C); with fast, in its own fast
    mode (the "Fast Correction" port, for monitoring)."""
    import wave
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.wav")
        with wave.open(src, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(fs)
            w.writeframes((np.clip(x, -1, 1) * 32767).astype("<i2").tobytes())
        cmd = ["lv2file", "-i", src, "-o", dst, "-p", "corr:1.0", "-p", "filter:0.02", "-p", "mode:0",
               "-p", "fastmode:%d" % (1 if fast else 0)]
        for k in range(12):
            cmd += ["-p", "m%02d:%d" % (k, 1 if k in allowed else 0)]
        cmd.append("http://gareus.org/oss/lv2/fat1")
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with wave.open(dst, "rb") as w:
            width = w.getsampwidth()
            raw = w.readframes(w.getnframes())
            channels = w.getnchannels()
        if width == 2:
            y = np.frombuffer(raw, "<i2").astype(np.float32) / 32768
        elif width == 4:
            y = np.frombuffer(raw, "<i4").astype(np.float32) / 2 ** 31
        else:
            y = np.frombuffer(raw, np.uint8).astype(np.float32) / 128 - 1
        return y.reshape(-1, channels)[:, 0]


# ---------------------------------------------------------------------------
# Grading


def aubio_pitch(x, fs, hop, gate=0.8):
    """MIDI pitch per hop (nan where aubio's confidence is gate or less) by
    aubio (YIN)."""
    win = 4 * hop * 2
    p = aubio.pitch("yinfast", win, hop, fs)
    p.set_unit("midi")
    p.set_tolerance(0.15)
    p.set_silence(-45)
    x = np.concatenate([x.astype(np.float32), np.zeros(win, np.float32)])
    out = []
    for k in range(0, len(x) - win, hop):
        m = p(x[k: k + hop])[0]
        c = p.get_confidence()
        out.append(m if (m > 0 and c > gate) else np.nan)
    return np.array(out)


def lag_of(x, y, fs):
    """Latency of y against x in samples (envelope cross-correlation)."""
    def env(v):
        return signal.resample_poly(np.abs(v[: 20 * fs]), 1, 32)
    a, b = env(x), env(y)
    n = min(len(a), len(b))
    a, b = a[:n] - a[:n].mean(), b[:n] - b[:n].mean()
    c = signal.correlate(b, a, mode="full", method="fft")
    mid = len(a) - 1
    window = int(0.05 * fs / 32)
    k = np.argmax(c[mid: mid + window])
    return k * 32


def nearest_allowed(m, allowed):
    """The nearest allowed MIDI note to each pitch (nan stays nan)."""
    best = np.full_like(m, np.nan)
    dist = np.full_like(m, np.inf)
    for pc in allowed:
        # Notes of pitch class pc (C = 0) nearest to m.
        n = np.round((m - (60 + pc)) / 12) * 12 + 60 + pc
        d = np.abs(m - n)
        better = d < dist
        best = np.where(better, n, best)
        dist = np.where(better, d, dist)
    return best


def centre_of(m, frame_rate):
    """The input's centre: pitch m through a centred running median over
    200 ms, unvoiced (nan) frames left out; nan where the window holds no
    voiced frame."""
    import warnings
    half = int(round(0.1 * frame_rate))
    padded = np.concatenate([np.full(half, np.nan), m, np.full(half, np.nan)])
    windows = np.lib.stride_tricks.sliding_window_view(padded, 2 * half + 1)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        return np.nanmedian(windows, axis=1)


def longest_run(mask):
    """The longest stretch of consecutive true values."""
    best = run = 0
    for v in mask:
        run = run + 1 if v else 0
        best = max(best, run)
    return best


def band_depth(curve, frame_rate, stretches):
    """RMS of the 3-9 Hz band of a pitch curve (cents) over stretches."""
    sos = signal.butter(2, [3, 9], btype="bandpass", fs=frame_rate, output="sos")
    total, count = 0.0, 0
    edge = int(0.06 * frame_rate)
    for a, b in stretches:
        seg = curve[a + edge: b - edge]
        if len(seg) < 30 or np.isnan(seg).any():
            continue
        v = signal.sosfiltfilt(sos, seg - seg.mean())
        trim = int(0.05 * frame_rate)
        v = v[trim: len(v) - trim]
        total += float(np.sum(v * v))
        count += len(v)
    return np.sqrt(total / count) if count else np.nan


def hf_frames(x, fs):
    """Energy above 0.45 fs per 5 ms frame, dB."""
    sos = signal.ellip(8, 0.5, 80, 0.45 * fs, btype="highpass", fs=fs, output="sos")
    h = signal.sosfilt(sos, x.astype(np.float64))
    n = int(0.005 * fs)
    k = len(h) // n
    e = np.mean(h[: k * n].reshape(k, n) ** 2, axis=1)
    return 10 * np.log10(e + 1e-20)


def grade(x, y, fs, allowed, hop, lag=None, named=None):
    """The figures of output y for input x; lag is y's latency in samples
    (measured when not known); named, the MIDI note a synthetic score names
    per input sample."""
    if lag is None:
        lag = lag_of(x, y, fs)
    y = y[lag:]
    n = min(len(x), len(y))
    x, y = x[:n], y[:n]
    mi, mo = aubio_pitch(x, fs, hop), aubio_pitch(y, fs, hop)
    k = min(len(mi), len(mo))
    mi, mo = mi[:k], mo[:k]
    frame_rate = fs / hop
    voiced = ~np.isnan(mi) & ~np.isnan(mo) & (np.abs(mo - mi) < 2.5)
    no = nearest_allowed(mo, allowed)
    ni = nearest_allowed(mi, allowed)
    err = np.abs(mo - no) * 100
    e = err[voiced]
    r = {"lag": lag}
    r["med"] = float(np.median(e))
    r["p90"] = float(np.percentile(e, 90))
    r["in5"] = float(np.mean(e < 5) * 100)

    # Stretches on one input note and one output note, at least 400 ms,
    # voiced throughout; their first and last 60 ms do not count.
    stretches = []
    start = None
    for i in range(k + 1):
        ok = i < k and voiced[i] and (start is None or (ni[i] == ni[start] and no[i] == no[start]))
        if ok and start is None:
            start = i
        elif not ok and start is not None:
            if i - start >= 0.4 * frame_rate:
                stretches.append((start, i))
            start = i if (i < k and voiced[i]) else None
    din = band_depth(mi * 100, frame_rate, stretches)
    dout = band_depth(mo * 100, frame_rate, stretches)
    r["vib"] = float(dout / din) if din > 0 else np.nan
    # How far each held note's mean output pitch lies from its note.
    edge = int(0.06 * frame_rate)
    offsets = [abs(np.nanmean(mo[a + edge: b - edge] - no[a + edge: b - edge])) * 100
               for a, b in stretches if b - a > 2 * edge]
    r["hold"] = float(max(offsets)) if offsets else np.nan

    # Notes not sung (input's nearest within 30 ms). What the input sings is
    # read with a looser confidence gate than the voiced frames: in a fast
    # glide or at an onset's first periods aubio often stays just below 0.8
    # on the input (or reads a subharmonic) and would otherwise miss the
    # notes the voice passes.
    ni_loose = nearest_allowed(aubio_pitch(x, fs, hop, 0.5)[:k], allowed)
    reach = max(1, int(0.03 * frame_rate))
    odd = 0
    for i in np.nonzero(voiced)[0]:
        lo, hi = max(0, i - reach), i + reach + 1
        if no[i] not in np.concatenate([ni[lo:hi], ni_loose[lo:hi]]):
            odd += 1
    r["odd"] = float(odd / max(1, voiced.sum()) * 100)

    # Against the input's centre: the output on another note than the
    # centre's nearest, where the centre is close to its note (wrong), and
    # also far from the centre (pulled).
    centre = centre_of(mi, frame_rate)
    nc = nearest_allowed(centre, allowed)
    known = voiced & ~np.isnan(centre)
    other = known & (no != nc)
    close = known & (np.abs(centre - nc) * 100 <= 30)
    r["wrong"] = float(np.sum(close & other) / max(1, close.sum()) * 100)
    pulled = other & (np.abs(mo - centre) > 0.6)
    r["pulled"] = float(pulled.sum() / max(1, known.sum()) * 100)
    r["stretch"] = float(longest_run(pulled) / frame_rate)
    if named is not None:
        # The named note of each frame: the score where aubio reads it, some
        # five hops before the frame. In any octave: aubio reads a creaky
        # note's subharmonic as often in the input as in the output.
        at = np.clip((np.arange(k) - 5) * hop + hop // 2, 0, len(named) - 1)
        score = named[at]
        scored = voiced & (score > 0)
        on = (no[scored] - score[scored]) % 12 == 0
        r["score"] = float(np.mean(on) * 100) if scored.any() else np.nan
    else:
        r["score"] = np.nan

    # Output note flips while the input hovers near a boundary (a slip of
    # aubio's by an octave is not a flip).
    near = voiced & (np.abs(mi - ni) * 100 > 30)
    flips = 0
    for i in range(1, k):
        if near[i] and near[i - 1] and (no[i] - no[i - 1]) % 12 != 0:
            flips += 1
    seconds = near.sum() / frame_rate
    r["flips"] = float(flips / seconds) if seconds > 0.5 else 0.0

    hx, hy = hf_frames(x, fs), hf_frames(y, fs)
    r["burst"] = float(np.max(hy) - np.max(hx))
    voiced_s = voiced.sum() / frame_rate
    r["bursts"] = float(np.sum((hy > hx + 10) & (hy > -90)) / max(voiced_s, 1e-9))
    r["level"] = float(10 * np.log10(np.mean(y ** 2) / np.mean(x ** 2)))
    r["curves"] = (mi, mo, frame_rate)
    return r


# ---------------------------------------------------------------------------


def splice_study(build, x, fs, program, out_md, name):
    """Where Classic's bursts come from. For each jump of Classic's read
    point: is a 5 ms burst above 0.45 fs (10 dB over the input's) next to
    it; was it a hard-limit jump under the fade; how far the jump is from
    aubio's period of the input there; how well the 3 ms ahead of the old
    and the new read point match (normalised correlation); how much the
    slope differs across the cut. Precise's bursts on the same clip close
    the row."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "splices.txt")
        y = run_zindra(build, x, fs, "classic", program, log)
        rows = np.loadtxt(log, ndmin=2) if os.path.getsize(log) else np.zeros((0, 4))
        yp = run_zindra(build, x, fs, "precise", program)
    n = int(0.005 * fs)
    lag = int(0.01 * fs + 1)
    hop = 256
    hx = hf_frames(x, fs)
    shift = lag // n

    def bursts_of(out):
        hy = hf_frames(out, fs)
        hxs = np.concatenate([np.full(shift, -200.0), hx])[: len(hy)]
        return (hy > hxs + 10) & (hy > -90)

    burst, burst_precise = bursts_of(y), bursts_of(yp)
    pitch = aubio_pitch(x, fs, hop)
    width = int(0.003 * fs)
    detail = {True: [], False: []}
    fades = fade_bursts = 0
    at_splice = np.zeros(len(burst), bool)
    for s, before, after, fade in rows:
        s = int(s)
        f = s // n
        window = slice(max(0, f - 1), f + 2)
        at_splice[window] = True
        hit = bool(burst[window].any())
        if fade:
            fades += 1
            fade_bursts += hit
            continue
        # The input sample at the read point is x[s - delay].
        t = s - before
        m = pitch[min(len(pitch) - 1, int(t / hop))]
        period = fs / (440 * 2 ** ((m - 69) / 12)) if m == m else np.nan
        err = abs(abs(after - before) - period) / period * 100
        i0, i1 = s - int(round(before)), s - int(round(after))
        if min(i0, i1) < 1 or max(i0, i1) + width + 1 >= len(x):
            continue
        a, b = x[i0: i0 + width].astype(float), x[i1: i1 + width].astype(float)
        ncc = float(np.dot(a, b) / np.sqrt(np.dot(a, a) * np.dot(b, b) + 1e-30))
        # The slope step across the cut (per sample, full scale 1), where
        # the values themselves are matched.
        s0, s1 = (x[i0 - 1] - x[i0 + 1]) / 2, (x[i1 - 1] - x[i1 + 1]) / 2
        detail[hit].append((err, ncc, abs(s1 - s0) * 1000))

    def med(rows, k):
        v = [r[k] for r in rows if r[k] == r[k]]
        return "%.2f" % np.median(v) if v else "-"

    cuts = len(detail[True]) + len(detail[False])
    with open(out_md, "a") as f:
        f.write("| %s | %s | %d | %d | %d / %d | %d | %d | %s / %s | %s / %s | %s / %s | %d |\n" % (
            name, program, cuts, len(detail[True]), fades, fade_bursts, int(burst.sum()),
            int((burst & at_splice).sum()), med(detail[True], 0), med(detail[False], 0),
            med(detail[True], 1), med(detail[False], 1), med(detail[True], 2),
            med(detail[False], 2), int(burst_precise.sum())))


# ---------------------------------------------------------------------------
# Latency


def in_tune_voice(fs):
    """Notes exactly on C major's notes (A at 440 Hz), without vibrato or
    drift, between gaps: no corrector shifts them, so an output is its input
    delayed by what the corrector delivers. Returns the voice and the
    sample of each note's onset."""
    parts, onsets, at = [np.zeros(int(0.1 * fs))], [], int(0.1 * fs)
    for midi in (48, 52, 55, 60, 64, 67, 72, 62, 57):
        hz = 440 * 2 ** ((midi - 69) / 12)
        tt = np.arange(int(0.4 * fs)) / fs
        env = np.clip(np.minimum(tt / 0.02, (0.4 - tt) / 0.03), 0, 1)
        tone = sum(np.sin(2 * np.pi * k * hz * tt) / k for k in range(1, 12) if k * hz < 0.45 * fs)
        parts += [0.2 * env * tone, np.zeros(int(0.1 * fs))]
        onsets.append(at)
        at += len(tt) + int(0.1 * fs)
    return np.concatenate(parts).astype(np.float32), onsets


def best_lag(a, b, reach):
    """The lag 0 ... reach - 1 at which b (at least len(a) + reach long)
    matches a best, and the normalised correlation there."""
    b = b[: len(a) + reach]
    c = signal.correlate(b, a, mode="valid", method="fft")[:reach]
    energy = np.concatenate([[0], np.cumsum(b * b)])
    c = c / np.sqrt(np.dot(a, a) * (energy[len(a): len(a) + reach] - energy[:reach]) + 1e-30)
    k = int(np.argmax(c))
    return k, float(c[k])


def delivered_lag(x, y, fs, onsets):
    """The delay of y against x, 0 ... 60 ms, in samples: where the
    waveforms match best over the whole clip (each note's onset and gap
    rule out the lags a period away), with the normalised correlation
    there; and the smallest and largest delay at the onsets (the first
    40 ms of each note, from the silence before it)."""
    reach = int(0.06 * fs)
    a, b = x.astype(float), np.concatenate([y.astype(float), np.zeros(reach)])
    k, match = best_lag(a[: len(b) - reach], b, reach)
    at = [best_lag(a[o: o + int(0.04 * fs)], b[o:], reach)[0] for o in onsets]
    return k, match, min(at), max(at)


def check_delivered_lag():
    """Planted faults for delivered_lag(): copies delayed by known numbers
    of samples (none a multiple of a coarser grid, some a period apart) read
    exactly that, also quieter and with noise; a copy whose delay grows by
    40 samples over the clip shows it at the onsets; a copy shifted by 30
    cents shows a correlation far below a delayed copy's. Raises when
    not."""
    rng = np.random.default_rng(5)
    for fs in (44100, 48000):
        x, onsets = in_tune_voice(fs)
        period = int(round(fs / (440 * 2 ** ((48 - 69) / 12))))
        for d in (0, 1, 89, 159, 159 + period, 256, 443):
            y = np.concatenate([np.zeros(d), x])
            noisy = 0.5 * y + 0.005 * rng.standard_normal(len(y))
            for copy in (y, noisy):
                k, match, low, high = delivered_lag(x, copy, fs, onsets)
                if not (k == low == high == d and match > 0.99):
                    raise RuntimeError("delivered_lag reads %d (%.3f, %d ... %d) for a copy %d "
                                       "samples late" % (k, match, low, high, d))
        # Each note 5 samples later than the one before.
        late = np.zeros(len(x) + 400, np.float32)
        for i, o in enumerate(onsets):
            end = onsets[i + 1] if i + 1 < len(onsets) else len(x)
            late[o + 160 + 5 * i: end + 160 + 5 * i] = x[o: end]
        k, match, low, high = delivered_lag(x, late[: len(x)], fs, onsets)
        if (low, high) != (160, 160 + 5 * (len(onsets) - 1)):
            raise RuntimeError("delivered_lag reads onsets %d ... %d for a delay that grows from "
                               "160 by 5 a note" % (low, high))
        shifted = signal.resample_poly(x, 1000, int(round(1000 * 2 ** (30 / 1200))))
        k, match, _, _ = delivered_lag(x, np.concatenate([np.zeros(100), shifted]), fs, onsets)
        if match > 0.5:
            raise RuntimeError("delivered_lag matches a copy 30 cents sharp (%.3f)" % match)


def latency_study(build, out_md, fat1=True):
    """Reported and delivered latency of each corrector (fat1 too, with
    fat1) on the in-tune voice at 44.1 and 48 kHz, into out_md; returns
    fat1's fast mode's delivered latency per rate, which grades its
    output."""
    check_delivered_lag()
    fast = {}
    with open(out_md, "w") as f:
        f.write("Latency on an in-tune voice: what each corrector reports to the host, what it "
                "delivers (where its output matches the input best over the clip), how well it "
                "matches there (normalised correlation) and the delays at the notes' onsets. "
                "fat1's own report is not seen through lv2file.\n\n"
                "| rate | corrector | reported | delivered | ms | match | at onsets |\n"
                "|---|---|---|---|---|---|---|\n")
        for fs in (44100, 48000):
            x, onsets = in_tune_voice(fs)
            outputs = [(d, zindra_latency(build, d, fs), run_zindra(build, x, fs, d, "Snappy C Major"))
                       for d in ("classic", "precise", "live")]
            outputs += [(label, None, run_fat1(x, fs, C_MAJOR, fast=mode))
                        for label, mode in (("fat1", False), ("fat1 fast", True)) if fat1]
            for label, reported, y in outputs:
                k, match, low, high = delivered_lag(x, y, fs, onsets)
                if label == "fat1 fast":
                    fast[fs] = k
                f.write("| %d | %s | %s | %d | %.2f | %.3f | %s |\n" % (
                    fs, label, "–" if reported is None else reported, k, 1000 * k / fs, match,
                    "%d" % low if low == high else "%d ... %d" % (low, high)))
    return fast


# Real recordings, fetched at run time with apt-get download and checked
# against the package's SHA-256. Each entry: the package at its version, its
# checksum, and the clips in it (name in the table, path in the package).
# Sung phrases come first, solo instruments second.
REAL_PACKAGES = [
    # Scratch's vocal samples: six solo sung phrases, 44.1 kHz, dry and
    # monophonic, with vibrato, scoops and consonants. Media: CC-BY-SA-3.0
    # (c) MIT.
    ("sung", "scratch", "1.4.0.6~dfsg1-6.1",
     "36c582eb93110f64f06c4e685c41e933ccba2fa68db12f79b10bfe840b21fc10",
     [("sung-" + n.lower(), "usr/share/scratch/Media/Sounds/Vocals/%s.mp3" % n)
      for n in ("Come-and-play", "Doy-doy-doy", "Got-inspiration", "Hey-yay-hey",
                "Oooo-badada", "Sing-me-a-song")]),
    # CsoundQt's example source: a sung phrase with long held notes and wide
    # vibrato. LGPL-2.1+.
    ("sung", "csoundqt-examples", "1.1.1+dfsg0-1",
     "3a8f97131e120c1b2e7a2b5d7acb722c7fe732dbbbb4bf98078c0527c320910a",
     [("sung-and-its-all", "usr/share/csoundqt/Examples/SourceMaterials/AndItsAll.wav")]),
    # LMMS's solo instrument samples. GPL-2+.
    ("instrument", "lmms-common", "1.2.2+dfsg1-6",
     "7d9aa55dd05f11edc57104203ee1c350e3e41f8936ab3741da2bb1158fd46c37",
     [(n, "usr/share/lmms/samples/instruments/%s.ogg" % n)
      for n in ("flute01", "trumpet01", "cello01", "violin_fingered01")]),
]


def real_clips(cache):
    """The real recordings, mono at their own rate, peak 0.5. A package that
    cannot be fetched or does not match its checksum is skipped."""
    import glob
    import hashlib
    import soundfile
    os.makedirs(cache, exist_ok=True)
    clips = []
    for group, package, version, sha256, files in REAL_PACKAGES:
        pattern = os.path.join(cache, package + "_*.deb")
        if not glob.glob(pattern):
            subprocess.run(["apt-get", "download", "%s=%s" % (package, version)], cwd=cache,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        debs = [d for d in glob.glob(pattern)
                if hashlib.sha256(open(d, "rb").read()).hexdigest() == sha256]
        if not debs:
            print("%s %s not available or not matching its checksum: its clips are skipped"
                  % (package, version))
            continue
        root = os.path.join(cache, package)
        if not os.path.isdir(root):
            subprocess.run(["dpkg", "-x", debs[0], root], check=True)
        for name, path in files:
            x, fs = soundfile.read(os.path.join(root, path), always_2d=True)
            x = x.mean(axis=1)
            x = 0.5 * x / max(1e-9, np.max(np.abs(x)))
            clips.append((name, x.astype(np.float32), fs, CHROMATIC))
    return clips


def self_check():
    """Planted faults for the figures taken against the input's centre: a
    copy of the synthetic voice shifted by a semitone must score as wrong
    and pulled; an exact copy must not, nor a copy of a voice with a wide
    vibrato (80 cents) flattened onto its centre's note, which a figure
    taken against the instantaneous pitch would count as pulled. Graded
    chromatically and in C major. Returns the process's exit status."""
    fs, hop = 44100, 256
    x, _ = synthetic_voice(fs, 60, 3)
    shifted, _ = synthetic_voice(fs, 60, 3, shift=100)
    # Notes whose centre lies well inside their zone (within 20 cents of the
    # note), with an 80-cent vibrato that crosses the boundaries, and the
    # same notes sung flat on the note.
    wide, _ = synthetic_voice(fs, 60, 3, depth=80, detune=10)
    flat, _ = synthetic_voice(fs, 60, 3, depth=80, detune=10, flatten=True)
    failures = []
    for allowed, scale in ((CHROMATIC, "chromatic"), (C_MAJOR, "C major")):
        cases = [("shifted by a semitone", x, shifted, True),
                 ("exact copy", x, x, False),
                 ("wide vibrato flattened onto the centre's note", wide, flat, False)]
        for name, a, b, faulty in cases:
            r = grade(a, b, fs, allowed, hop, 0)
            print("%-48s %-9s wrong %6.2f %%  pulled %6.2f %%  longest %.3f s"
                  % (name, scale, r["wrong"], r["pulled"], r["stretch"]))
            if faulty and scale == "chromatic":
                # Every note is a neighbour's: nearly every frame scores.
                ok = r["wrong"] > 90 and r["pulled"] > 90 and r["stretch"] > 0.3
            elif faulty:
                # In C major a semitone up is another allowed note for about
                # half the notes (E to F, B to C), or a boundary's width
                # from one.
                ok = r["wrong"] > 30 and r["pulled"] > 20 and r["stretch"] > 0.2
            else:
                # Only what a 200 ms centre leaves at a note's change (it
                # passes between the notes for a few frames) and aubio's
                # misreadings. Taken against the instantaneous pitch, the
                # flattened copy scores some 30 % (chromatic).
                ok = r["wrong"] < 3 and r["pulled"] < 3 and r["stretch"] < 0.04
            if not ok:
                failures.append("%s (%s)" % (name, scale))
    # The delivered latency's own planted faults (latency_study() checks
    # them before every table too).
    try:
        check_delivered_lag()
        print("delivered latency: the planted delays read as planted")
    except RuntimeError as e:
        failures.append(str(e))
    for f in failures:
        print("the figures do not tell this apart: " + f)
    return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    ap.add_argument("--out", default=os.path.join(HERE, "out"))
    ap.add_argument("--no-fat1", action="store_true")
    ap.add_argument("--clips", default="", help="only clips whose name starts with this")
    ap.add_argument("--no-splices", action="store_true", help="skip the splice study")
    ap.add_argument("--self-check", action="store_true",
                    help="grade the planted faults of the centre figures, and nothing else")
    args = ap.parse_args()
    if args.self_check:
        return self_check()
    os.makedirs(args.out, exist_ok=True)
    latency_md = os.path.join(args.out, "latency.md")
    fast_lag = latency_study(args.build, latency_md, not args.no_fat1)

    clips = []
    named = {}
    for fs, base, seed in ((44100, 48, 1), (48000, 60, 2), (44100, 60, 3), (48000, 48, 4)):
        x, _, score = synthetic_voice(fs, base, seed, named=True)
        clips.append(("synth-%dk-%d" % (fs // 1000, base), x, fs, C_MAJOR))
        named[clips[-1][0]] = score
    clips += real_clips(os.path.join(args.out, "cache"))
    clips = [c for c in clips if c[0].startswith(args.clips)]

    rows = []
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    splice_md = os.path.join(args.out, "splices.md")
    with open(splice_md, "w") as f:
        f.write("Classic's splices per clip: cuts (and those with a burst next to them), "
                "hard-limit jumps under the fade (and with a burst), all bursts and those at "
                "a jump; then, for cuts with / without a burst, the median distance of the "
                "jump from aubio's period (%), the match of the 3 ms ahead of the two read "
                "points (normalised correlation) and the step in slope across the cut "
                "(thousandths of full scale per sample); last, Precise's bursts on the same clip.\n\n"
                "| clip | program | cuts | with burst | fades / with burst | bursts | at a jump "
                "| period error % | match | slope change | Precise bursts |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|\n")
    for name, x, fs, allowed in clips:
        hop = 256 if fs < 46000 else 256
        hard, gentle = ("Snappy C Major", "Subtle C Major") if allowed == C_MAJOR else (
            "Share the Pain", "Subtle")
        runs = [("classic", hard), ("precise", hard), ("live", hard), ("classic", gentle),
                ("precise", gentle), ("live", gentle)]
        results = {}
        score = named.get(name)
        if allowed == C_MAJOR:
            # The singer's vibrato kept whole: only the centre corrected.
            runs.append(("precise", hard, 100))
        for run in runs:
            detection, program = run[:2]
            keep = run[2] if len(run) > 2 else 0
            y = run_zindra(args.build, x, fs, detection, program,
                           options=("--vibkeep", str(keep)) if keep else ())
            # The latency Zindra reports in that detection.
            label = "%s %s" % (detection, program) + (" VibKeep %d" % keep if keep else "")
            results[label] = grade(x, y, fs, allowed, hop,
                                   zindra_latency(args.build, detection, fs), score)
        if not args.no_fat1:
            results["fat1"] = grade(x, run_fat1(x, fs, allowed), fs, allowed, hop, None, score)
            # fat1's fast mode at the latency it delivers (its report is off).
            results["fat1 fast"] = grade(x, run_fat1(x, fs, allowed, fast=True), fs, allowed, hop,
                                         fast_lag.get(fs), score)
        inp = grade(x, x, fs, allowed, hop, 0, score)
        results = {"input": inp, **results}
        if not args.no_splices:
            splice_study(args.build, x, fs, hard, splice_md, name)
        for label, r in results.items():
            rows.append((name, label, r))
        if allowed == CHROMATIC and not args.no_splices:
            # More cuts for the splice study: the real clip detuned by
            # resampling, corrected hard and gently.
            from fractions import Fraction
            for detune in (-40, -20, 20, 40):
                ratio = Fraction(2 ** (-detune / 1200)).limit_denominator(400)
                xd = signal.resample_poly(x, ratio.numerator, ratio.denominator)
                xd = (0.5 * xd / np.max(np.abs(xd))).astype(np.float32)
                for program in (hard, gentle):
                    splice_study(args.build, xd, fs, program, splice_md,
                                 "%s %+d ¢" % (name, detune))
        # The pitch plot of the same phrase in both detections: the whole
        # clip, and its first 2.2 s up close.
        mi, _, frame_rate = inp["curves"]
        t = np.arange(len(mi)) / frame_rate
        for suffix, span in (("", len(t)), ("-phrase", int(2.2 * frame_rate))):
            plt.figure(figsize=(11, 4))
            plt.plot(t[:span], mi[:span], color="0.6", lw=1, label="input")
            for label, colour in (("fat1", "tab:green"), ("classic " + hard, "tab:red"),
                                  ("precise " + hard, "tab:blue"), ("live " + hard, "tab:orange")):
                if label in results:
                    mo = results[label]["curves"][1][:span]
                    plt.plot(t[: len(mo)], mo, color=colour, lw=1.2, label=label)
            lo, hi = np.nanmin(mi[:span]) - 0.6, np.nanmax(mi[:span]) + 0.6
            for m in range(int(lo), int(hi) + 1):
                if m % 12 in allowed:
                    plt.axhline(m, color="0.85", lw=0.6, zorder=0)
            plt.ylim(lo, hi)
            plt.xlabel("s")
            plt.ylabel("MIDI note (aubio)")
            plt.title(name)
            plt.legend(loc="upper right", fontsize=8)
            plt.tight_layout()
            plt.savefig(os.path.join(args.out, name + suffix + ".png"), dpi=90)
            plt.close()

    with open(os.path.join(args.out, "results.md"), "w") as f:
        f.write("| clip | corrector | med ¢ | p90 ¢ | within 5 ¢ % | vib | odd % | "
                "wrong % | pulled % | longest s | score % | hold ¢ | "
                "flips/s | burst dB | bursts/s | level dB |\n")
        f.write("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")
        for name, label, r in rows:
            f.write("| %s | %s | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f | %.3f | %.1f | "
                    "%.1f | %.2f | %.1f | %.2f | %.2f |\n" % (
                        name, label, r["med"], r["p90"], r["in5"], r["vib"], r["odd"],
                        r["wrong"], r["pulled"], r["stretch"], r["score"], r["hold"],
                        r["flips"], r["burst"], r["bursts"], r["level"]))
    print(open(os.path.join(args.out, "results.md")).read())
    print(open(splice_md).read())
    print(open(latency_md).read())


if __name__ == "__main__":
    sys.exit(main())
