#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Opens Zindra's editor inside Ardour 7 on a private X server, plays it with
# xdotool and takes a screenshot of the screen. The VST 2.4 module's editor,
# or the LV2 editor of "Zindra Mono" when given the bundle's folder.
#
#   scripts/ardour-editor-screenshot.sh [ZINDRA_SO | BUNDLE_DIR] [OUT_PNG]
#
# ZINDRA_SO defaults to build/default/plugin/Zindra.so, OUT_PNG to
# docs/ardour-editor.png (docs/ardour-lv2-editor.png for a bundle). Needs the Debian packages ardour, xvfb, xdotool,
# x11-utils and imagemagick. The module's editor must install the X11 view
# (editor/platform/); without it the script stops with a message.
#
# Everything happens in a temporary HOME, so the user's Ardour settings are
# neither read nor changed:
#   1. Ardour's VST scanner indexes Zindra.so (found through LXVST_PATH), or
#      Ardour finds the bundle through LV2_PATH;
#   2. ardour7-lua makes a session on the dummy audio backend with one mono
#      track "Voice" that monitors its input: its first insert plays the
#      demo voice (examples/demo-voice.wav) in a loop, through a small Lua
#      DSP script written into the private HOME, and its second is Zindra
#      (an LV2 plug-in by its URI) on the program "Snappy C Major";
#   3. Ardour opens the session on Xvfb (the dummy backend starts by itself,
#      the first-run wizard is marked as done), the mixer is shown and a
#      double click on Zindra in the strip opens its editor, which Ardour
#      embeds with effEditOpen and idles from its GUI thread (an LV2 UI as an
#      ui:X11UI with instance access, so the graph shows the audio
#      instance's pitch);
#   4. xdotool drags a dial and lets the graph follow the voice for a
#      while; then `import -window root` takes the picture, cropped to
#      Ardour's main window with the editor over it.
#
# ZINDRA_VOICE plays another mono 16-bit WAV file; ZINDRA_PROGRAM names
# another program or preset. ZINDRA_DUMMY_DEVICE plays a sound of the dummy
# backend instead of a file ("Sine Sweep", "Pink Noise", ...).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=host-run.sh
source "$ROOT/scripts/host-run.sh"
MODULE=$(realpath "${1:-$ROOT/build/default/plugin/Zindra.so}")
if [[ -d "$MODULE" ]]; then
    FORMAT=lv2
    OUT=$(realpath -m "${2:-$ROOT/docs/ardour-lv2-editor.png}")
    [[ -f "$MODULE/manifest.ttl" ]] || { echo "no bundle at $MODULE (build it first)" >&2; exit 1; }
    PLUGIN_NAME="https://zindra.example.org/lv2/zindra-mono"
    PLUGIN_TYPE=LV2
    STRIP_NAME="Zindra Mono"
else
    FORMAT=vst
    OUT=$(realpath -m "${2:-$ROOT/docs/ardour-editor.png}")
    [[ -f "$MODULE" ]] || { echo "no module at $MODULE (build it first)" >&2; exit 1; }
    PLUGIN_NAME="Zindra"
    PLUGIN_TYPE=LXVST
    STRIP_NAME="Zindra"
fi
ARDOUR=$(command -v ardour || command -v ardour7 || true)
[[ -n "$ARDOUR" ]] || { echo "Ardour is not installed (Debian package: ardour)" >&2; exit 1; }
for tool in Xvfb xdotool xwininfo import ardour7-lua; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/zindra-ardour.XXXXXX)
XVFB_PID=""
ARDOUR_PID=""
cleanup() {
    local rc=$?
    if [[ -n "$ARDOUR_PID" ]]; then kill "$ARDOUR_PID" 2>/dev/null || true; wait "$ARDOUR_PID" 2>/dev/null || true; fi
    if [[ -n "$XVFB_PID" ]]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
    exit $rc
}
trap cleanup EXIT

# What the track hears: a file, or a sound of the dummy backend; and the screen.
VOICE=$(realpath "${ZINDRA_VOICE:-$ROOT/examples/demo-voice.wav}")
PROGRAM="${ZINDRA_PROGRAM:-Snappy C Major}"
DEVICE="${ZINDRA_DUMMY_DEVICE:-Silence}"
RATE=48000
SCREEN_W=1600
SCREEN_H=1000

export HOME="$WORK/home"
export LXVST_PATH="$WORK/vst"
mkdir -p "$HOME/.config/ardour7" "$LXVST_PATH"
if [[ $FORMAT == lv2 ]]; then
    export LV2_PATH="$(dirname "$MODULE"):/usr/lib/lv2"
else
    cp "$MODULE" "$LXVST_PATH/Zindra.so"
    # Ardour trusts its index of a module only when the module is strictly
    # older (in whole seconds) than the index.
    touch -d '1 minute ago' "$LXVST_PATH/Zindra.so"
fi

ardour_fpu_flags

# ---- A private X server ---------------------------------------------------
start_xvfb "${SCREEN_W}x${SCREEN_H}x24" "$WORK/xvfb.log" >&2 || exit 1

# ---- Ardour's settings: dummy backend, first run done, Zindra's folder -----
touch "$HOME/.config/ardour7/.a7"
cat >"$HOME/.config/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="discover-plugins-on-start" value="0"/>
    <Option name="plugin-path-lxvst" value="$LXVST_PATH"/>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="$DEVICE" input-device="" output-device="" sample-rate="$RATE" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# ---- The voice, as a Lua DSP script that loops it --------------------------
# The file's samples go into a raw file that the script reads whole when
# Ardour starts it (a DSP script may not open files itself, and its memory
# is too small for a table of them); dsp_run steps through them at the
# file's rate over the session's, reading between samples.
PLAYER=""
if [[ -z ${ZINDRA_DUMMY_DEVICE:-} ]]; then
    PLAYER="Zindra Demo Voice"
    mkdir -p "$HOME/.config/ardour7/scripts"
    python3 - "$VOICE" "$WORK/voice.raw" "$HOME/.config/ardour7/scripts/zindra-demo-voice.lua" <<'PY'
import sys, wave
voice, raw, script = sys.argv[1:4]
with wave.open(voice, "rb") as w:
    if w.getnchannels() != 1 or w.getsampwidth() != 2:
        sys.exit("the voice must be a mono 16-bit WAV file")
    rate = w.getframerate()
    with open(raw, "wb") as out:
        out.write(w.readframes(w.getnframes()))
with open(script, "w") as out:
    out.write("""ardour { ["type"] = "dsp", name = "Zindra Demo Voice", category = "Instrument",
         license = "GPL-3.0-or-later", description = [[Plays a voice in a loop]] }
function dsp_ioconfig () return { [1] = { audio_in = -1, audio_out = -1 } } end
local data, count, step, at = "", 1, 1, 0
function dsp_init (rate)
	data = ARDOUR.LuaAPI.file_get_contents("%s")
	count = math.max(1, #data // 2)
	step = %d / rate
end
local function sample (i)
	if #data < 2 then return 0 end
	return (string.unpack("<i2", data, 1 + 2 * (i %% count)))
end
function dsp_run (ins, outs, n_samples)
	local a = {}
	for s = 1, n_samples do
		local i = math.floor(at)
		local x0, x1 = sample(i), sample(i + 1)
		a[s] = (x0 + (at - i) * (x1 - x0)) / 32768
		at = at + step
		if at >= count then at = at - count end
	end
	for c = 1, #outs do outs[c]:set_table(a, n_samples) end
end
""" % (raw, rate))
PY
fi

# ---- Index the plug-in, make the session -----------------------------------
if [[ $FORMAT == vst ]]; then
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f -q "$LXVST_PATH/Zindra.so"
fi

SESSION="$WORK/session"
cat >"$WORK/make-session.lua" <<EOF
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("$DEVICE")
backend:set_sample_rate($RATE)
AudioEngine:start(false)
local s = create_session("$SESSION", "demo", $RATE)
assert(s, "the session could not be made")
local track = s:new_audio_track(1, 2, nil, 1, "Voice", -1, ARDOUR.TrackMode.Normal, true):front()
local first = 0
if "$PLAYER" ~= "" then
    local player = ARDOUR.LuaAPI.new_luaproc(s, "$PLAYER")
    assert(not player:isnil(), "Ardour did not find the voice's Lua script")
    assert(track:add_processor_by_index(player, 0, nil, true) == 0, "cannot insert the voice")
    first = 1
end
local zindra = ARDOUR.LuaAPI.new_plugin(s, "$PLUGIN_NAME", ARDOUR.PluginType.$PLUGIN_TYPE, "")
assert(not zindra:isnil(), "Ardour does not know Zindra")
assert(track:add_processor_by_index(zindra, first, nil, true) == 0, "cannot insert Zindra")
local plugin = zindra:to_insert():plugin(0)
local preset = plugin:preset_by_label("$PROGRAM")
assert(preset and preset.valid, "Zindra has no program $PROGRAM")
assert(plugin:load_preset(preset), "cannot load $PROGRAM")
-- Every track hears its input, so Zindra gets the sound without recording.
s:cfg():set_session_monitoring(ARDOUR.MonitorChoice.MonitorInput)
s:save_state("", false, false, false, false, false)
close_session()
EOF
status=0
timeout 120 ardour7-lua "$WORK/make-session.lua" >"$WORK/lua.log" 2>&1 </dev/null || status=$?
if ((status != 0)); then report_death ardour7-lua "$status" "$WORK/lua.log" >&2; exit 1; fi

# ---- Ardour ----------------------------------------------------------------
"$ARDOUR" --no-splash --no-announcements "$SESSION/demo.ardour" >"$WORK/ardour.log" 2>&1 &
ARDOUR_PID=$!

# Waits until a window whose name matches $1 is mapped; sets WINDOW to its id. Runs in
# this shell (not in $(...)), so that it can collect Ardour's status when Ardour died.
WINDOW=""
wait_window() {
    WINDOW=""
    for _ in $(seq 600); do
        WINDOW=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [[ -n "$WINDOW" ]] && return 0
        if ! kill -0 "$ARDOUR_PID" 2>/dev/null; then
            local rc=0
            wait "$ARDOUR_PID" || rc=$?
            ARDOUR_PID=""
            report_death Ardour "$rc" "$WORK/ardour.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "no window '$1'" >&2
    exit 1
}

wait_window "^demo - Ardour"
MAIN=$WINDOW
sleep 3
# The mixer, then a double click on Zindra in the strip. With a fresh HOME
# and this screen size Ardour lays the mixer out the same way every time: the
# strip's first processor sits at (331, 214), the second (Zindra, after the
# voice) at (331, 238).
xdotool windowfocus --sync "$MAIN" key alt+m
sleep 2
if [[ -n $PLAYER ]]; then STRIP_Y=238; else STRIP_Y=214; fi
xdotool mousemove 331 "$STRIP_Y" click --repeat 2 --delay 80 1
wait_window "^Voice: $STRIP_NAME"
EDITOR=$WINDOW
sleep 2

# Zindra's view: the editor's window inside Ardour's plug-in window (550 x
# 425 for the VST module, 710 x 425 for LV2); editor pixels become screen
# pixels by its absolute origin.
VIEW=$(xwininfo -tree -id "$EDITOR" | awk '/ (550|710)x425\+/ { print $1; exit }')
[[ -n "$VIEW" ]] || { echo "Zindra's editor has no window of its own" >&2; exit 1; }
OX=$(xwininfo -id "$VIEW" | awk '/Absolute upper-left X/ { print $NF }')
OY=$(xwininfo -id "$VIEW" | awk '/Absolute upper-left Y/ { print $NF }')
at() { echo $((OX + $1)) $((OY + $2)); }

# Play: drag the Amount dial upwards (the program has it at its top already,
# so the sound stays the program's), and let the voice run through the
# whole graph.
xdotool mousemove $(at 375 265) mousedown 1
for dy in 4 8 12 16 20 24 28 32; do xdotool mousemove $(at 375 $((265 - dy))); sleep 0.05; done
xdotool mouseup 1
sleep 9

mkdir -p "$(dirname "$OUT")"
import -window root "$OUT"
# Keep Ardour's window and the editor over it.
MW=$(xwininfo -id "$MAIN" | awk '/Width:/ { print $NF }')
MH=$(xwininfo -id "$MAIN" | awk '/Height:/ { print $NF }')
convert "$OUT" -crop "${MW}x${MH}+0+0" +repage "$OUT"
echo "wrote $OUT"
