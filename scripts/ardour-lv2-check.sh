#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The LV2 plug-ins in Ardour 7, headless: Ardour's Lua session runner loads "Zindra Mono"
# on a mono track and "Zindra" on a stereo track by URI, loads a factory preset on each
# and exports each track before and after (scripts/ardour-lv2-session.lua). Everything
# happens under WORK_DIR with a private HOME; Ardour finds the bundle through LV2_PATH.
#
#   scripts/ardour-lv2-check.sh BUNDLE_DIR WORK_DIR [TONE_HZ] [PRESET]
#
# Prints the session script's lines; the exports stay in WORK_DIR/export. Exit status 0
# on success, 77 when Ardour is not installed, 1 on any failure.
set -euo pipefail

if (($# < 2 || $# > 4)); then
    echo "usage: scripts/ardour-lv2-check.sh BUNDLE_DIR WORK_DIR [TONE_HZ] [PRESET]" >&2
    exit 2
fi
SCRIPTS=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host-run.sh
source "$SCRIPTS/host-run.sh"
BUNDLE=$(cd "$1" && pwd)
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
TONE=${3:-432.45}
PRESET=${4:-Snappy C Major}

LUA=${ARDOUR_LUA:-$(command -v ardour7-lua || true)}
if [[ -z $LUA || ! -x $LUA ]]; then
    echo "skip: Ardour 7 is not installed (no ardour7-lua)"
    exit 77
fi

export HOME=$WORK/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
# Only our bundle beside the system's LV2 folder.
export LV2_PATH=$(dirname "$BUNDLE"):/usr/lib/lv2
unset ARDOUR_CONFIG_PATH_OVERRIDE
mkdir -p "$HOME"
# Ardour 7.3's AVX-512 routines corrupt its own heap (scripts/host-run.sh).
ardour_fpu_flags

session_log=$WORK/session.log
status=0
ZINDRA_ARDOUR_WORK=$WORK ZINDRA_ARDOUR_TONE=$TONE ZINDRA_ARDOUR_PROGRAM=$PRESET \
    timeout 120 "$LUA" "$SCRIPTS/ardour-lv2-session.lua" >"$session_log" 2>&1 </dev/null || status=$?
grep -E '^(plugin|preset|loaded|latency|export|error:) ' "$session_log" || true
if ((status != 0)); then
    report_death ardour7-lua "$status" "$session_log"
    exit 1
fi
