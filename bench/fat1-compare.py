#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Zindra against x42's autotune (fat1) on the same voice, in one interleaved run.

Each round runs, one after the other:
  fat1     lv2file with http://gareus.org/oss/lv2/fat1 (its defaults)
  lv2 pass lv2file with a mono pass-through plug-in (bench/lv2-passthrough)
  Zindra   zindra process with Zindra.so (a program at the defaults)
  vst pass zindra process with the zindra command's test module, a plain gain
and takes the CPU time (user + system) of each. A plug-in's figure is its
median net of its host's pass-through median, per sample of the input. The
ratio fat1 / Zindra is the figure to compare between runs: on a shared machine
absolute times swing, but both sides swing together.

Usage: bench/fat1-compare.py [--build build/default] [--rounds 7] [--seconds 30] [--input IN.wav]

Needs the Debian packages x42-plugins, lv2file and lv2-dev (for the
pass-through plug-in), and a build of Zindra.so, the zindra command and the
test module (cmake --build --preset default).
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
FAT1 = "http://gareus.org/oss/lv2/fat1"
PASS = "urn:zindra:bench:passthrough"
DEFAULTS_PROGRAM = "5"  # one of the programs left at the parameters' defaults


def fail(message):
    sys.exit("fat1-compare: " + message)


def looped_voice(source, seconds, path):
    """The input repeated until it lasts `seconds`; returns (frames, rate)."""
    with wave.open(source) as w:
        params = w.getparams()
        frames = w.readframes(params.nframes)
    if params.nchannels != 1:
        fail(source + " is not mono")
    want = int(seconds * params.framerate) * params.sampwidth
    data = (frames * (want // len(frames) + 1))[:want]
    with wave.open(path, "wb") as out:
        out.setparams(params)
        out.writeframes(data)
    return want // params.sampwidth, params.framerate


def cpu_seconds(command, env=None):
    """CPU time of one run of command (user + system)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        fail("failed: " + " ".join(command) + "\n" + result.stderr.decode(errors="replace"))
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "default"))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--input", default=os.path.join(SOURCE, "examples", "demo-voice.wav"))
    args = parser.parse_args()

    zindra = os.path.join(args.build, "tools", "zindra", "zindra")
    module = os.path.join(args.build, "plugin", "Zindra.so")
    gain = os.path.join(args.build, "tests", "tools", "zindra_marker_plugin.so")
    for path in (zindra, module, gain):
        if not os.path.exists(path):
            fail(path + " is missing: build first (cmake --build --preset default)")
    missing = [tool for tool in ("lv2file", "cc") if shutil.which(tool) is None]
    if missing or not os.path.exists("/usr/include/lv2/core/lv2.h"):
        fail("needs: apt-get install lv2file lv2-dev x42-plugins build-essential")
    if not os.path.isdir("/usr/lib/lv2/fat1.lv2"):
        fail("needs: apt-get install x42-plugins")

    with tempfile.TemporaryDirectory(prefix="fat1-compare-") as work:
        bundle = os.path.join(work, "passthrough.lv2")
        os.mkdir(bundle)
        for name in ("manifest.ttl", "passthrough.ttl"):
            shutil.copy(os.path.join(HERE, "lv2-passthrough", name), bundle)
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", os.path.join(bundle, "passthrough.so"),
                        os.path.join(HERE, "lv2-passthrough", "passthrough.c")], check=True)
        env = dict(os.environ)
        env["LV2_PATH"] = work + ":" + env.get("LV2_PATH", "/usr/lib/lv2")

        voice = os.path.join(work, "voice.wav")
        frames, rate = looped_voice(args.input, args.seconds, voice)
        out = os.path.join(work, "out.wav")
        runs = {
            "fat1": ["lv2file", "-i", voice, "-o", out, "-b", "512", "--ignore-clipping", FAT1],
            "lv2 pass": ["lv2file", "-i", voice, "-o", out, "-b", "512", "--ignore-clipping", PASS],
            "Zindra": [zindra, "process", voice, out, "--plugin", module, "--preset",
                       DEFAULTS_PROGRAM, "--block", "512"],
            "vst pass": [zindra, "process", voice, out, "--plugin", gain, "--block", "512"],
        }
        times = {name: [] for name in runs}
        for _ in range(args.rounds):
            for name, command in runs.items():
                times[name].append(cpu_seconds(command, env))

    median = {name: statistics.median(t) for name, t in times.items()}
    per_sample = 1e9 / frames
    fat1 = (median["fat1"] - median["lv2 pass"]) * per_sample
    ours = (median["Zindra"] - median["vst pass"]) * per_sample
    print(f"{args.seconds:g} s of {os.path.basename(args.input)} at {rate} Hz, {args.rounds} "
          f"interleaved rounds, median CPU time per run:")
    for name in runs:
        print(f"  {name:9s} {median[name] * 1e3:8.1f} ms   ({median[name] * per_sample:6.1f} ns per sample)")
    print(f"net of the host's pass-through: fat1 {fat1:.1f} ns per sample, Zindra {ours:.1f} ns per sample")
    print(f"ratio fat1 / Zindra: {fat1 / ours:.2f}")


if __name__ == "__main__":
    main()
