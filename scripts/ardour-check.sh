#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Zindra.so in Ardour 7, headless: Ardour's VST scanner indexes the plug-in, then Ardour's
# Lua session runner puts it on a stereo track and exports a tone through it
# (scripts/ardour-session.lua). Everything happens under WORK_DIR, with a private HOME,
# so the user's Ardour configuration and plug-in cache are never touched.
#
#   scripts/ardour-check.sh PLUGIN.so WORK_DIR [TONE_HZ] [PROGRAM]
#
# Prints the scanner's verdict ("scan NAME ID") and the session script's lines (see
# ardour-session.lua); the exported files stay in WORK_DIR/export. Exit status 0 on
# success, 77 when Ardour is not installed, 1 on any failure (with a line saying why; a
# program that died is named with its signal and the end of its log, and never run again).
set -euo pipefail

if (($# < 2 || $# > 4)); then
    echo "usage: scripts/ardour-check.sh PLUGIN.so WORK_DIR [TONE_HZ] [PROGRAM]" >&2
    exit 2
fi
SCRIPTS=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host-run.sh
source "$SCRIPTS/host-run.sh"
PLUGIN=$1
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
TONE=${3:-432.45}
PROGRAM=${4:-Snappy C Major}

# Ardour 7 from Debian: the runner on the PATH, the scanner in Ardour's library folder.
# ARDOUR_LUA and ARDOUR_VST_SCANNER name other ones.
LUA=${ARDOUR_LUA:-$(command -v ardour7-lua || true)}
SCANNER=${ARDOUR_VST_SCANNER:-}
if [[ -z $SCANNER ]]; then
    for candidate in /usr/lib/ardour7/ardour-vst-scanner /usr/lib/*/ardour7/ardour-vst-scanner; do
        if [[ -x $candidate ]]; then SCANNER=$candidate; break; fi
    done
fi
if [[ -z $LUA || ! -x $LUA || -z $SCANNER ]]; then
    echo "skip: Ardour 7 is not installed (no ardour7-lua or ardour-vst-scanner)"
    exit 77
fi
if [[ ! -r $PLUGIN ]]; then
    echo "error: $PLUGIN not found" >&2
    exit 1
fi

# Ardour 7.3's AVX-512 mixing routines corrupt its own heap (it then crashes at random in
# the session runner): on such a CPU its FPU flags keep it off them (scripts/host-run.sh).
ardour_fpu_flags

export HOME=$WORK/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export LXVST_PATH=$WORK/vst
unset VST_PATH ARDOUR_CONFIG_PATH_OVERRIDE
mkdir -p "$HOME" "$LXVST_PATH"
cp "$PLUGIN" "$LXVST_PATH/Zindra.so"
# Ardour trusts a scan only while its cache file is newer than the module, in whole
# seconds; the scanner stamps the cache with the time of the scan, so the module is
# dated ten seconds back.
touch -d "@$(($(date +%s) - 10))" "$LXVST_PATH/Zindra.so"

# The scanner names the cache after the module's full path; it must be the path the
# session will find through LXVST_PATH.
scan_log=$WORK/scan.log
status=0
LD_LIBRARY_PATH=$(dirname "$SCANNER")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    timeout 60 "$SCANNER" -v -f "$LXVST_PATH/Zindra.so" >"$scan_log" 2>&1 || status=$?
if ((status != 0)); then
    report_death "ardour-vst-scanner on Zindra.so" "$status" "$scan_log"
    exit 1
fi
cache=$(grep -l 'binary="'"$LXVST_PATH/Zindra.so"'"' "$XDG_CACHE_HOME"/ardour*/vst/*.v2i 2>/dev/null |
    head -n 1 || true)
if [[ -z $cache ]]; then
    echo "error: the scanner wrote no cache entry for Zindra.so:"
    sed 's/^/  /' "$scan_log"
    exit 1
fi
# One line with the name and id the scanner recorded, and its channel counts.
sed -n 's/.*<VST2Info id="\([0-9]*\)" name="\([^"]*\)".* n_inputs="\([0-9]*\)" n_outputs="\([0-9]*\)" n_midi_inputs="\([0-9]*\)".*/scan \2 \1 \3 \4 \5/p' "$cache"

session_log=$WORK/session.log
status=0
ZINDRA_ARDOUR_WORK=$WORK ZINDRA_ARDOUR_TONE=$TONE ZINDRA_ARDOUR_PROGRAM=$PROGRAM \
    timeout 120 "$LUA" "$SCRIPTS/ardour-session.lua" >"$session_log" 2>&1 </dev/null || status=$?
# The runner's own chatter (MIDI buffers, warnings) stays in the log; the script's lines
# are printed.
grep -E '^(plugin|param|program|loaded|latency|export|restored|error:) ' "$session_log" || true
if ((status != 0)); then
    report_death ardour7-lua "$status" "$session_log"
    exit 1
fi
