#!/usr/bin/python3
"""The voice controls' benchmark: how well Precise transposes a voice with
its formants kept, moves the formants on their own and blends the dry
input, beside Rubber Band (Debian's rubberband-cli) as the offline
reference, graded by outside tools (aubio for the pitch; the envelope,
click and level figures are computed here from the signals alone, never
from Zindra's own tracker).

    bench/sound/voice.py [--build build/default] [--out bench/sound/out]
    bench/sound/voice.py --self-test

Needs a build of zindra_render and engine_bench, the Debian packages of
bench/sound/run.py, and rubberband-cli. The material is run.py's: its
synthetic voice and the real sung phrases (fetched and checked as there).
Writes voice.md (the tables) to the output folder.

Figures per clip, transpose and shifter, Amount 0 (no correction: the
output's pitch is the input's plus the transpose):
  env       mean absolute difference (dB) between the output's spectral
            envelope and the input's at the same time, 100 Hz - 5 kHz, over
            frames aubio finds voiced in the input: the log spectrum of a
            46 ms Hann frame, cepstrally smoothed with a lifter at 0.6 times
            the shorter of the two periods (the frame's and its transposed
            one), the same lifter for both so that they are smoothed alike
            and neither keeps its harmonics
  pitch     median distance (cents) of aubio's output pitch from the input's
            plus the transpose, over frames voiced in both
  clicks    broadband ticks per second: 1 ms frames whose energy above
            0.47 fs stands 15 dB over the output's own median there (±25 ms)
            and 10 dB over the input's loudest (±5 ms), and over -80 dB
  level     output RMS against input RMS, dB
Shifters: Zindra (Precise) with Keep formants on and off; Rubber Band R3
with formant preservation (-3 -F -p N) and without (-3 -p N).

Formant shift of ±3 semitones at Transpose 0: env against the input's
envelope warped by the shift, beside what leaving the envelope where it is
would score (the unwarped against the warped input), their ratio, and the
pitch. The blend: Mix 50 % with Amount 0 against the input delayed by the
latency, sample for sample. The cost: engine_bench's voicePerSample.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run  # noqa: E402  (the material and aubio's pitch, shared with run.py)

TRANSPOSES = (-12, -7, -3, 3, 7, 12)
HOP = 256
PROGRAM = "Share the Pain"

# ---------------------------------------------------------------------------
# The shifters


def zindra(build, x, fs, *options):
    """Precise over x with Amount 0 and the given voice options; the output
    aligned with the input (the latency taken off, the end padded)."""
    y = run.run_zindra(build, x, fs, "precise", PROGRAM,
                       options=("--amount", "0") + tuple(options))
    latency = int(0.01 * fs + 1)
    return np.concatenate([y[latency:], np.zeros(latency, np.float32)])


def rubberband(x, fs, semitones, formants):
    import soundfile
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.wav")
        soundfile.write(src, x, fs, subtype="FLOAT")
        cmd = ["rubberband", "-3", "-p", str(semitones), "-q"]
        if formants:
            cmd.insert(2, "-F")
        subprocess.run(cmd + [src, dst], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        y, _ = soundfile.read(dst, dtype="float32", always_2d=True)
    y = y[:, 0]
    return np.pad(y, (0, max(0, len(x) - len(y))))[: len(x)]


# ---------------------------------------------------------------------------
# The figures


def frame_pitch(x, fs):
    """aubio's MIDI pitch per hop (nan where unvoiced)."""
    return run.aubio_pitch(x, fs, HOP)


def spectrum_of(frame):
    return np.abs(np.fft.rfft(frame * np.hanning(len(frame)), 4096))


def envelope(frame, fs, lifter, floor):
    """The cepstrally smoothed log magnitude spectrum (dB) of a frame, keeping
    quefrencies below `lifter` samples, valleys no deeper than `floor`; with
    its bin frequencies."""
    n = 4096
    log = 20 * np.log10(np.maximum(spectrum_of(frame), floor))
    cepstrum = np.fft.irfft(log, n)
    q = max(2, int(lifter))
    cepstrum[q: n - q + 1] = 0
    return np.fft.rfft(cepstrum, n).real, np.fft.rfftfreq(n, 1 / fs)


def envelope_difference(x, y, fs, mi, semitones=0.0, warp=1.0):
    """Mean |E_y - E_x warped| (dB), 100 Hz - 5 kHz, over frames voiced in
    the input (mi: its MIDI pitch per hop). warp moves the input's envelope
    (the formant shift: E_x(f / warp))."""
    size = int(0.046 * fs)
    total, count = 0.0, 0
    for k, m in enumerate(mi):
        if np.isnan(m):
            continue
        centre = k * HOP + HOP // 2
        a, b = centre - size // 2, centre + size // 2
        if a < 0 or b > min(len(x), len(y)):
            continue
        fx, fy = x[a:b], y[a:b]
        if np.mean(fy ** 2) < 1e-9 or np.mean(fx ** 2) < 1e-9:
            continue
        f0 = 440 * 2 ** ((m - 69) / 12)
        period = fs / (f0 * 2 ** (max(0.0, semitones) / 12))
        # Valleys reach 80 dB below the input frame's peak, in both: deeper
        # ones (between the harmonics of a clean voice) would swing the
        # smoothed envelope by more than the formants do, and one floor for
        # both keeps a change of the output's level out of the input's.
        floor = 1e-4 * np.max(spectrum_of(fx)) + 1e-12
        ex, freqs = envelope(fx, fs, 0.6 * period, floor)
        ey, _ = envelope(fy, fs, 0.6 * period, floor)
        band = (freqs >= 100) & (freqs <= 5000)
        target = np.interp(freqs[band] / warp, freqs, ex)
        total += float(np.mean(np.abs(ey[band] - target)))
        count += 1
    return total / count if count else np.nan


def pitch_error(mi, y, fs, semitones):
    mo = frame_pitch(y, fs)
    k = min(len(mi), len(mo))
    d = (mo[:k] - mi[:k] - semitones) * 100
    d = d[~np.isnan(d)]
    return float(np.median(np.abs(d))) if len(d) else np.nan


def hf_energy(x, fs, frame):
    sos = signal.ellip(8, 0.5, 80, 0.47 * fs, btype="highpass", fs=fs, output="sos")
    h = signal.sosfilt(sos, x.astype(np.float64))
    k = len(h) // frame
    return 10 * np.log10(np.mean(h[: k * frame].reshape(k, frame) ** 2, axis=1) + 1e-20)


def clicks(x, y, fs):
    """Broadband ticks in y that are not in x, per second (see the top)."""
    frame = max(1, int(0.001 * fs))
    ex, ey = hf_energy(x, fs, frame), hf_energy(y, fs, frame)
    k = min(len(ex), len(ey))
    ex, ey = ex[:k], ey[:k]
    local = signal.medfilt(ey, 51)  # the output's own level there, ±25 ms
    near = np.array([np.max(ex[max(0, i - 5): i + 6]) for i in range(k)])
    ticks = (ey > local + 15) & (ey > near + 10) & (ey > -80)
    # A tick spread over neighbouring frames counts once.
    starts = ticks & ~np.concatenate([[False], ticks[:-1]])
    return float(np.sum(starts) / (len(x) / fs))


def level(x, y):
    return float(10 * np.log10(np.mean(y.astype(np.float64) ** 2) /
                               np.mean(x.astype(np.float64) ** 2)))


def grade(x, y, fs, mi, semitones):
    return {"env": envelope_difference(x, y, fs, mi, semitones),
            "pitch": pitch_error(mi, y, fs, semitones),
            "clicks": clicks(x, y, fs),
            "level": level(x, y)}


def peaking(w0, gain_db, q):
    """A peaking filter (the audio-EQ cookbook's) at w0 (of Nyquist)."""
    a = 10 ** (gain_db / 40)
    w = np.pi * w0
    alpha = np.sin(w) / (2 * q)
    b = [1 + alpha * a, -2 * np.cos(w), 1 - alpha * a]
    den = [1 + alpha / a, -2 * np.cos(w), 1 - alpha / a]
    return np.array(b) / den[0], np.array(den) / den[0]


# ---------------------------------------------------------------------------
# Planted faults: each figure shows the fault it is meant to show.


def self_test():
    fs = 44100
    x, _ = run.synthetic_voice(fs, 55, 7)
    x = x[: 4 * fs]
    mi = frame_pitch(x, fs)
    failures = []

    def check(name, ok, detail):
        print("%-58s %s  %s" % (name, "ok" if ok else "FAILED", detail))
        if not ok:
            failures.append(name)

    # The envelope: the input itself scores 0; the input through a 6 dB
    # peak at 1 kHz scores what that filter's response averages over the
    # band, and the input against itself warped by 3 semitones is off too.
    same = envelope_difference(x, x, fs, mi)
    w0 = 1000 / (fs / 2)
    bq, aq = peaking(w0, 6.0, 1.0)
    eq = signal.lfilter(bq, aq, x).astype(np.float32)
    freqs, h = signal.freqz(bq, aq, worN=np.linspace(100, 5000, 400), fs=fs)
    expected = float(np.mean(np.abs(20 * np.log10(np.abs(h)))))
    got = envelope_difference(x, eq, fs, mi)
    warped = envelope_difference(x, x, fs, mi, 0, 2 ** (3 / 12))
    check("envelope: the input against itself is 0 dB", same < 1e-6, "%.3f dB" % same)
    check("envelope: a 6 dB peak at 1 kHz reads its mean response",
          abs(got - expected) < 0.25 * expected, "%.2f dB, filter %.2f dB" % (got, expected))
    check("envelope: the input against itself warped by 3 semitones is off", warped > 2,
          "%.2f dB" % warped)
    # The pitch: a tone a fifth above the input's reads a fifth up.
    t = np.arange(2 * fs) / fs
    low = sum(np.sin(2 * np.pi * 200 * k * t) / k for k in range(1, 8)).astype(np.float32)
    high = sum(np.sin(2 * np.pi * 200 * 1.5 * k * t) / k for k in range(1, 8)).astype(np.float32)
    ml = frame_pitch(low, fs)
    fifth = 1200 * np.log2(1.5) / 100
    check("pitch: the input itself is 0 cents off", pitch_error(ml, low, fs, 0) < 1,
          "%.2f" % pitch_error(ml, low, fs, 0))
    check("pitch: a tone 3/2 higher reads a fifth up", pitch_error(ml, high, fs, fifth) < 1,
          "%.2f cents" % pitch_error(ml, high, fs, fifth))
    check("pitch: ... and not as the input's pitch", pitch_error(ml, high, fs, 0) > 600,
          "%.1f cents" % pitch_error(ml, high, fs, 0))
    # Clicks: none in the input against itself, none in a steady tone above
    # 0.47 fs (not a tick), every planted single-sample step counted.
    check("clicks: none in the input itself", clicks(x, x, fs) == 0, "%.2f/s" % clicks(x, x, fs))
    t = np.arange(len(x)) / fs
    tone = (x + 0.01 * np.sin(2 * np.pi * 0.48 * fs * t)).astype(np.float32)
    check("clicks: a steady tone above 0.47 fs is none", clicks(x, tone, fs) == 0,
          "%.2f/s" % clicks(x, tone, fs))
    ticked = x.copy()
    voiced_at = [int(i * HOP) for i in np.nonzero(~np.isnan(mi))[0][::60][:8]]
    for at in voiced_at:
        ticked[at:] += 0.05  # a step of 5 % of full scale
        ticked[at + 1:] -= 0.05
    found = clicks(x, ticked, fs) * len(x) / fs
    check("clicks: %d planted ticks are counted" % len(voiced_at), round(found) == len(voiced_at),
          "%.0f found" % found)
    # Level.
    check("level: half the amplitude is -6.02 dB", abs(level(x, 0.5 * x) + 6.0206) < 0.01,
          "%.3f dB" % level(x, 0.5 * x))
    return 1 if failures else 0


# ---------------------------------------------------------------------------


def cost(build):
    """ns per sample of the voice at 44.1 kHz in Precise: at rest, and at
    Transpose +7 with Keep formants on and off; medians of interleaved
    repetitions."""
    bench = os.path.join(build, "bench", "engine_bench")
    out = subprocess.run([bench, "--benchmark_filter=voicePerSample/rate:44100/voice:[012]$",
                          "--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    ns = {}
    for line in out.splitlines():
        m = re.match(r"voicePerSample/rate:44100/voice:(\d)_median.*ns_per_sample=([\d.]+)", line)
        if m:
            ns[int(m.group(1))] = float(m.group(2))
    return ns


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(run.ROOT, "build", "default"))
    ap.add_argument("--out", default=os.path.join(HERE, "out"))
    ap.add_argument("--clips", default="", help="only clips whose name starts with this")
    ap.add_argument("--self-test", action="store_true", help="the planted-fault checks only")
    args = ap.parse_args()
    if args.self_test:
        return self_test()
    os.makedirs(args.out, exist_ok=True)

    clips = []
    for fs, base, seed in ((44100, 48, 1), (48000, 60, 2)):
        x, _ = run.synthetic_voice(fs, base, seed)
        clips.append(("synth-%dk-%d" % (fs // 1000, base), x, fs))
    clips += [(n, x, fs) for n, x, fs, _ in run.real_clips(os.path.join(args.out, "cache"))
              if n.startswith("sung")]
    clips = [c for c in clips if c[0].startswith(args.clips)]

    grid, shifts, blends = [], [], []
    for name, x, fs in clips:
        print(name, flush=True)
        mi = frame_pitch(x, fs)
        for n in TRANSPOSES:
            row = {
                "Zindra, formants kept": grade(x, zindra(args.build, x, fs, "--transpose", str(n)),
                                               fs, mi, n),
                "Zindra, formants off": grade(x, zindra(args.build, x, fs, "--transpose", str(n),
                                                        "--formants", "off"), fs, mi, n),
                "Rubber Band -3 -F": grade(x, rubberband(x, fs, n, True), fs, mi, n),
                "Rubber Band -3": grade(x, rubberband(x, fs, n, False), fs, mi, n),
            }
            grid.append((name, n, row))
        rest = grade(x, zindra(args.build, x, fs), fs, mi, 0)
        for s in (-3, 3):
            y = zindra(args.build, x, fs, "--formant-shift", str(s))
            warp = 2 ** (s / 12)
            got = envelope_difference(x, y, fs, mi, 0, warp)
            still = envelope_difference(x, x, fs, mi, 0, warp)
            shifts.append((name, s, got, still, got / still, pitch_error(mi, y, fs, 0),
                           clicks(x, y, fs), rest["clicks"]))
        mixed = zindra(args.build, x, fs, "--mix", "50")
        latency = int(0.01 * fs + 1)
        blends.append((name, float(np.max(np.abs(mixed[: len(x) - latency] -
                                                  x[: len(x) - latency])))))

    ns = cost(args.build)
    path = os.path.join(args.out, "voice.md")
    with open(path, "w") as f:
        f.write("| clip | transpose | shifter | envelope dB | pitch ¢ | clicks/s | level dB |\n")
        f.write("|---|---|---|---|---|---|---|\n")
        for name, n, row in grid:
            for k, (label, r) in enumerate(row.items()):
                f.write("| %s | %s | %s | %.2f | %.1f | %.2f | %.2f |\n" % (
                    name if k == 0 else "", "%+d" % n if k == 0 else "", label, r["env"],
                    r["pitch"], r["clicks"], r["level"]))
        f.write("\n| clip | formant shift | envelope dB | unmoved dB | ratio | pitch ¢ "
                "| clicks/s | clicks/s at rest |\n|---|---|---|---|---|---|---|---|\n")
        for name, s, got, still, ratio, pitch, c, c0 in shifts:
            f.write("| %s | %+d | %.2f | %.2f | %.2f | %.1f | %.2f | %.2f |\n" % (
                name, s, got, still, ratio, pitch, c, c0))
        f.write("\n| clip | Mix 50 %, Amount 0: largest difference from the delayed input |\n"
                "|---|---|\n")
        for name, d in blends:
            f.write("| %s | %g |\n" % (name, d))
        if ns:
            f.write("\nCost, the voice at 44.1 kHz (engine_bench voicePerSample, medians): "
                    "at rest %.1f ns per sample; Transpose +7 with Keep formants on %.1f "
                    "(%.2f times), off %.1f (%.2f times).\n" % (
                        ns.get(0, np.nan), ns.get(1, np.nan), ns.get(1, np.nan) / ns.get(0, 1),
                        ns.get(2, np.nan), ns.get(2, np.nan) / ns.get(0, 1)))
    print(open(path).read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
