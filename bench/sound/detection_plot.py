#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws docs/detection-pitch.png: the first notes of the sound benchmark's
synthetic voice (44.1 kHz, from C3) hard-corrected to C major ("Snappy C
Major") by Classic, Precise and x42-plugins' autotune ("fat1"), with the
pitch of input and outputs as aubio reads it.

    bench/sound/detection_plot.py [--build build/default] [--out docs/detection-pitch.png]

Uses the benchmark's own voice, correctors and grading (run.py), so the
picture is the benchmark's "synth-44k-48" clip; it needs the same Debian
packages and the zindra_render target. Frames more than two semitones from
their neighbour are drawn as points, not joined by a line, and a frame
below the plotted range is marked on its lower edge, so that aubio's
misreadings show as what they are.
"""

import argparse
import importlib.util
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def note_name(midi):
    return "%s%d" % (NAMES[midi % 12], midi // 12 - 1)


def load_benchmark():
    spec = importlib.util.spec_from_file_location("sound_run", os.path.join(HERE, "run.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def pieces(curve, frame_rate, jump=2.0):
    """The curve's times and values with a gap wherever two neighbouring
    frames lie more than jump semitones apart, and the frames left with no
    voiced neighbour on either side."""
    times, values = [], []
    for i, v in enumerate(curve):
        if i > 0 and abs(v - curve[i - 1]) > jump:
            times.append((i - 0.5) / frame_rate)
            values.append(np.nan)
        times.append(i / frame_rate)
        values.append(v)

    def joined(i, j):
        return 0 <= j < len(curve) and not np.isnan(curve[j]) and abs(curve[i] - curve[j]) <= jump

    alone = [i for i in range(len(curve))
             if not np.isnan(curve[i]) and not joined(i, i - 1) and not joined(i, i + 1)]
    return np.array(times), np.array(values), np.array(alone, dtype=int)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "detection-pitch.png"))
    args = ap.parse_args()

    bench = load_benchmark()
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fs, program = 44100, "Snappy C Major"
    x, f0 = bench.synthetic_voice(fs, 48, 1)
    latency = int(0.01 * fs + 1)
    outputs = [
        ("fat1 (x42 autotune)", "tab:green", bench.grade(x, bench.run_fat1(x, fs, bench.C_MAJOR),
                                                           fs, bench.C_MAJOR, 256)),
        ("Zindra, Classic", "tab:red",
         bench.grade(x, bench.run_zindra(args.build, x, fs, "classic", program), fs,
                     bench.C_MAJOR, 256, latency)),
        ("Zindra, Precise", "tab:blue",
         bench.grade(x, bench.run_zindra(args.build, x, fs, "precise", program), fs,
                     bench.C_MAJOR, 256, latency)),
    ]
    mi, _, frame_rate = bench.grade(x, x, fs, bench.C_MAJOR, 256, 0)["curves"]
    span = int(2.2 * frame_rate)
    curves = [("input", "0.55", 1.0, mi[:span])]
    curves += [(label, colour, 1.3, r["curves"][1][:span]) for label, colour, r in outputs]

    # The range of the notes sung (the voice's known pitch); frames that
    # aubio reads below it are marked on the lower edge.
    sung = 69 + 12 * np.log2(f0[: int(2.2 * fs)][f0[: int(2.2 * fs)] > 0] / 440)
    lo, hi = np.floor(sung.min()) - 1.5, np.ceil(sung.max()) + 1

    fig, ax = plt.subplots(figsize=(11, 4.8))
    for m in range(int(np.ceil(lo)), int(hi) + 1):
        if m % 12 in bench.C_MAJOR:
            ax.axhline(m, color="0.88", lw=0.7, zorder=0)
    below = {}
    for label, colour, width, curve in curves:
        times, values, alone = pieces(curve, frame_rate)
        ax.plot(times, values, color=colour, lw=width, label=label)
        inside = [i for i in alone if lo <= curve[i] <= hi]
        ax.plot(np.array(inside) / frame_rate, curve[inside], ".", color=colour, ms=4)
        low = [i for i in range(len(curve)) if curve[i] < lo]
        ax.plot(np.array(low) / frame_rate, np.full(len(low), lo + 0.2), "v", color=colour, ms=5,
                zorder=3)
        below[label] = low

    # What the marks on the edge are: the creaky E3, which aubio reads an
    # octave low in the input as in every output, and Classic's one frame.
    creaky = [i for i in below["input"]]
    if creaky:
        t0, t1 = creaky[0] / frame_rate, creaky[-1] / frame_rate
        ax.annotate("E3 sung creaky: aubio reads its subharmonic, %s,\n"
                    "in the input and in every output" % note_name(int(round(np.nanmedian(mi[creaky])))),
                    xy=((t0 + t1) / 2, lo + 0.45), xytext=((t0 + t1) / 2 - 0.2, lo + 2.8),
                    fontsize=9, color="0.3", arrowprops=dict(arrowstyle="-", color="0.5", lw=0.8))
    classic = [i for i in below["Zindra, Classic"] if not creaky or i < creaky[0] - 2]
    for i in classic:
        ax.annotate("Classic: one frame read as %s,\nat the onset of G3" % note_name(
                        int(round(curves[2][3][i]))),
                    xy=(i / frame_rate, lo + 0.45), xytext=(i / frame_rate + 0.06, lo + 2.8),
                    fontsize=9, color="tab:red", arrowprops=dict(arrowstyle="-", color="tab:red",
                                                                 lw=0.8))

    ticks = [m for m in range(int(np.ceil(lo)), int(hi) + 1) if m % 12 in bench.C_MAJOR]
    ax.set_yticks(ticks)
    ax.set_yticklabels([note_name(m) for m in ticks])
    ax.set_ylim(lo, hi)
    ax.set_xlim(0, span / frame_rate)
    ax.set_xlabel("time, s")
    ax.set_ylabel("pitch heard by aubio (lines at the notes of C major)")
    ax.set_title("The first notes of the synthetic voice, hard-corrected to C major")
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.13), ncol=4, fontsize=10, frameon=False)
    fig.tight_layout()
    fig.savefig(args.out, dpi=90)
    print("wrote", args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
