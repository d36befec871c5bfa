#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Zindra Mono" in Live as a PipeWire microphone effect, through the very
# configuration users install (docs/pipewire/zindra-live-mic.conf), on a
# private PipeWire and WirePlumber with no sound card:
#
#   test file --pw-cat--> "Test microphone" (a loopback: sink in, source out)
#        +--> Zindra Live Mic (the documented filter chain) --+
#        +--> a reference chain that only copies -------------+--> one 2-channel recording
#
# The two paths meet in one recording, so PipeWire's own buffering cancels:
# the lag between the channels is Zindra's delay, which must be the latency
# the plug-in reports for Live at the graph's rate; the corrected channel's
# pitch (aubio) must sit on the note while the reference keeps the input's
# 30 cents sharp.
#
#   pipewire-live-test.sh Zindra.lv2 WORK_DIR
# Exit 77 (skipped) where PipeWire, WirePlumber or D-Bus is not installed or
# cannot start here; the configuration is then still checked by loading it
# where the daemon starts at all.
set -uo pipefail
# LV2_PATH names the folder that holds Zindra.lv2.
bundles=$(cd "$1" && pwd)
[[ "$bundles" == *.lv2 ]] && bundles=$(dirname "$bundles")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
py=/usr/bin/python3
rate=48000

skip() { echo "[  SKIPPED ] $*"; exit 77; }
fail() { echo "FAILED: $*"; [[ -f "$work/pw.log" ]] && tail -n 20 "$work/pw.log"; exit 1; }
for tool in pipewire wireplumber pw-cat pw-link dbus-run-session; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
"$py" -c 'import aubio, numpy, soundfile' 2>/dev/null || skip "python3-aubio, numpy or soundfile missing"

rm -rf "$work"
mkdir -p "$work/run" "$work/conf/pipewire.conf.d"
export XDG_RUNTIME_DIR="$work/run" PIPEWIRE_RUNTIME_DIR="$work/run" LV2_PATH="$bundles"
unset PIPEWIRE_REMOTE DBUS_SESSION_BUS_ADDRESS

# A daemon with a dummy driver and nothing else: no sound card, no ALSA.
cat >"$work/conf/pipewire.conf" <<CONF
context.properties = {
    core.daemon = true
    core.name   = pipewire-0
    default.clock.rate        = $rate
    default.clock.quantum     = 256
    default.clock.min-quantum = 256
    default.clock.max-quantum = 256
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name    = support.node.driver
            node.name       = Dummy-Driver
            node.group      = pipewire.dummy
            priority.driver = 20000
        }
    }
]
CONF
cp "$root/docs/pipewire/zindra-live-mic.conf" "$work/conf/pipewire.conf.d/"
cat >"$work/conf/pipewire.conf.d/test-mic.conf" <<'CONF'
context.modules = [
    { name = libpipewire-module-loopback
        args = {
            node.description = "Test microphone"
            audio.position = [ MONO ]
            capture.props  = { node.name = "test_mic.sink" media.class = "Audio/Sink" }
            playback.props = { node.name = "test_mic" media.class = "Audio/Source" priority.session = 3000 }
        }
    }
    { name = libpipewire-module-filter-chain
        args = {
            node.description = "Reference path"
            filter.graph = { nodes = [ { type = builtin name = copy label = copy } ] }
            audio.channels = 1
            audio.position = [ MONO ]
            capture.props  = { node.name = "reference.capture" node.passive = true }
            playback.props = { node.name = "reference" media.class = "Audio/Source" }
        }
    }
]
CONF

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT
PIPEWIRE_CONFIG_DIR="$work/conf" setsid pipewire >"$work/pw.log" 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 50); do [[ -S "$work/run/pipewire-0" ]] && break; sleep 0.1; done
[[ -S "$work/run/pipewire-0" ]] || skip "PipeWire does not start here"
setsid dbus-run-session -- wireplumber >"$work/wp.log" 2>&1 </dev/null &
pids+=($!)

# The session manager links both chains to the test microphone.
linked=false
for _ in $(seq 100); do
    links=$(timeout 3 pw-link -l 2>/dev/null)
    if grep -q 'zindra_live_mic.capture:input_MONO' <<<"$links" &&
        grep -q 'reference.capture:input_MONO' <<<"$links" &&
        timeout 3 pw-link -o 2>/dev/null | grep -q '^zindra_live_mic:capture_MONO'; then
        linked=true
        break
    fi
    sleep 0.1
done
if ! $linked; then
    timeout 3 pw-cli ls Node 2>/dev/null | grep -q zindra_live_mic ||
        fail "the documented configuration made no Zindra Live Mic node"
    grep -q "Cannot autolaunch\|disconnected" "$work/wp.log" && skip "WirePlumber cannot run here"
    fail "the session manager did not link the microphone to Zindra Live Mic"
fi

"$py" - "$work/in.wav" $rate <<'PY'
import sys
import numpy as np, soundfile as sf
path, fs = sys.argv[1], int(sys.argv[2])
rng = np.random.default_rng(7)
x = np.zeros(int(2.6 * fs))
# A noise burst (no pitch: nothing is shifted) for the lag, then a tone
# 30 cents sharp of C4 for the pitch.
a = int(0.3 * fs)
x[a:a + int(0.2 * fs)] = 0.25 * rng.standard_normal(int(0.2 * fs))
f = 261.6255653005986 * 2 ** (30 / 1200)
b = int(0.8 * fs)
n = np.arange(int(1.5 * fs))
ph = 2 * np.pi * f * n / fs
x[b:b + len(n)] = 0.4 * (np.sin(ph) + 0.3 * np.sin(2 * ph))
sf.write(path, x, fs, subtype="FLOAT")
PY

setsid timeout 20 pw-cat -r --target 0 --channels 2 --rate $rate --format f32 \
    -P '{ node.name = zindra_test_rec }' "$work/rec.wav" >"$work/rec.log" 2>&1 &
rec=$!
pids+=($rec)
for _ in $(seq 50); do
    timeout 3 pw-link -i 2>/dev/null | grep -q 'zindra_test_rec:input_FR' && break
    sleep 0.1
done
timeout 3 pw-link reference:capture_MONO zindra_test_rec:input_FL || fail "cannot link the recorder"
timeout 3 pw-link zindra_live_mic:capture_MONO zindra_test_rec:input_FR || fail "cannot link the recorder"
timeout 20 pw-cat -p --target test_mic.sink "$work/in.wav" || fail "pw-cat could not play the file"
sleep 0.5
kill -INT -- "-$rec" 2>/dev/null
wait "$rec" 2>/dev/null

"$py" - "$work/rec.wav" $rate <<'PY' || exit 1
import sys
import aubio
import numpy as np, soundfile as sf
path, fs = sys.argv[1], int(sys.argv[2])
y, got = sf.read(path)
assert got == fs, f"recorded at {got} Hz"
ref, out = y[:, 0], y[:, 1]
expected = int(np.floor(0.002 * fs)) + 1  # the latency Live reports
on = int(np.argmax(np.abs(ref) > 0.05))
if np.abs(ref).max() < 0.05:
    sys.exit("FAILED: the recording is silent")
seg = ref[on:on + int(0.15 * fs)]
lags = [float(np.dot(seg, out[on + k:on + k + len(seg)])) for k in range(0, int(0.05 * fs))]
lag = int(np.argmax(lags))
print(f"delay through Zindra Live Mic: {lag} samples (reported {expected})")

def median_cents(x):
    p = aubio.pitch("yin", 2048, 256, fs)
    p.set_unit("Hz")
    p.set_tolerance(0.8)
    x = x.astype(np.float32)
    c = []
    for i in range(0, len(x) - 256, 256):
        f = p(x[i:i + 256])[0]
        if f > 0 and p.get_confidence() > 0.8:
            c.append(1200 * np.log2(f / 261.6255653005986))
    return float(np.median(c[len(c) // 4:])) if c else float("nan")

tone = slice(on + int(0.6 * fs), on + int(1.9 * fs))
corrected, reference = median_cents(out[tone]), median_cents(ref[tone])
print(f"pitch against C4: corrected {corrected:+.1f} cents, reference {reference:+.1f} cents")
ok = lag == expected and abs(corrected) < 3 and abs(reference - 30) < 3
sys.exit(0 if ok else "FAILED")
PY
echo "Zindra Live Mic: delay and pitch as reported"
