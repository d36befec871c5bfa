#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Zindra.so in Audacity 3.2 on a private X server, driven through Audacity's scripting
# pipe (mod-script-pipe) the way a user's macro would: a stereo and a mono file are
# imported, corrected with a factory program and exported, then Zindra's dialog is opened
# from the Effect menu and its editor's pixels are read. Everything happens under
# WORK_DIR with a private HOME, so the user's Audacity settings are never touched.
#
#   scripts/audacity-check.sh PLUGIN.so WORK_DIR STEREO.wav MONO.wav PROGRAM [GRABBER REFERENCE.png]
#
# PROGRAM must be one of Zindra's factory programs: Audacity answers an unknown preset
# name with a modal message box, and the pipe stays silent until somebody closes it.
# GRABBER is a program "GRABBER WINDOW OUT.png REFERENCE.png SECONDS" that reads the
# window's pixels into OUT.png, trying until they equal REFERENCE.png (status 0) or the
# time is up (status 3); without it the editor is not looked at.
#
# Prints, for the test that runs it:
#   note: ...                how the host was started
#   export stereo|mono FILE  the corrected files
#   editor FILE matched|differs
#   stderr FILE              what Audacity wrote to stderr
# Exit status 0 on success, 77 when Audacity is not installed, 1 on any failure, with a
# line saying why; a host that died is named with its signal and the end of its log, and
# nothing is tried again. Every answer from the pipe is waited for with a time limit.
#
# The pipes are named after the user id alone (/tmp/audacity_script_pipe.to.UID and
# .from.UID), so two Audacity instances of one user would share them. Run as root, the
# script gives Audacity a user id of its own; otherwise it waits for a lock that other
# runs of this script take, and refuses to start while any other Audacity of the user runs.
set -euo pipefail

if (($# != 5 && $# != 7)); then
    echo "usage: scripts/audacity-check.sh PLUGIN.so WORK_DIR STEREO.wav MONO.wav PROGRAM [GRABBER REFERENCE.png]" >&2
    exit 2
fi
SCRIPTS=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=host-run.sh
source "$SCRIPTS/host-run.sh"
PLUGIN=$1
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
STEREO=$3
MONO=$4
PROGRAM=$5
GRABBER=${6:-}
REFERENCE=${7:-}

AUDACITY=${AUDACITY:-$(command -v audacity || true)}
if [[ -z $AUDACITY || ! -x $AUDACITY ]]; then
    echo "skip: Audacity is not installed"
    exit 77
fi
for tool in Xvfb xdpyinfo xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "error: $tool is missing (scripts/packages.txt installs it)"; exit 1; }
done
for file in "$PLUGIN" "$STEREO" "$MONO"; do
    [[ -r $file ]] || { echo "error: $file not found"; exit 1; }
done

# ---- Who runs Audacity -----------------------------------------------------
RUNAS=()
if (($(id -u) == 0)); then
    AUDACITY_UID=$((1000000 + $$))
    RUNAS=(setpriv --reuid="$AUDACITY_UID" --regid="$AUDACITY_UID" --clear-groups)
    echo "note: Audacity runs as user id $AUDACITY_UID, so its script pipes are its own"
else
    AUDACITY_UID=$(id -u)
    exec 9>"/tmp/zindra-audacity-$AUDACITY_UID.lock"
    flock -w 600 9 || { echo "error: another run of this script holds the Audacity lock"; exit 1; }
    if pgrep -u "$AUDACITY_UID" -x audacity >/dev/null; then
        echo "error: another Audacity of this user is running; its script pipe would be shared"
        exit 1
    fi
fi
TO_PIPE=/tmp/audacity_script_pipe.to.$AUDACITY_UID
FROM_PIPE=/tmp/audacity_script_pipe.from.$AUDACITY_UID

AUDACITY_PID=""
XVFB_PID=""
cleanup() {
    if [[ -n $AUDACITY_PID ]]; then
        kill "$AUDACITY_PID" 2>/dev/null || true
        wait "$AUDACITY_PID" 2>/dev/null || true
    fi
    if [[ -n $XVFB_PID ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    if ((${#RUNAS[@]} > 0)); then
        rm -f "$TO_PIPE" "$FROM_PIPE"
        remove_ipc
    fi
}
# Audacity leaves a small System V shared-memory segment (its single-instance check)
# when it is stopped; another user id that later draws the same key cannot start
# ("Unable to create shared memory segment"). The private user id's are removed.
remove_ipc() {
    local id
    for id in $(ipcs -m | awk -v uid="$AUDACITY_UID" '$3 == uid { print $2 }'); do ipcrm -m "$id" 2>/dev/null || true; done
    for id in $(ipcs -s | awk -v uid="$AUDACITY_UID" '$3 == uid { print $2 }'); do ipcrm -s "$id" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# ---- A private HOME, the module, the input files ---------------------------
rm -rf "$WORK/home" "$WORK/vst" "$WORK/in" "$WORK/out" "$WORK/tmp" "$WORK/none"
mkdir -p "$WORK/home" "$WORK/vst" "$WORK/in" "$WORK/out" "$WORK/tmp" "$WORK/none" "$WORK/home/run"
cp "$PLUGIN" "$WORK/vst/Zindra.so"
cp "$STEREO" "$WORK/in/stereo.wav"
cp "$MONO" "$WORK/in/mono.wav"
chmod 700 "$WORK/home/run"
if ((${#RUNAS[@]} > 0)); then chown -R "$AUDACITY_UID:$AUDACITY_UID" "$WORK/home" "$WORK/out" "$WORK/tmp"; fi
if ((${#RUNAS[@]} > 0)) && ! "${RUNAS[@]}" test -r "$WORK/vst/Zindra.so" -a -w "$WORK/home"; then
    echo "error: user id $AUDACITY_UID cannot reach $WORK (a folder above it is closed to others)"
    exit 1
fi
CONFIG=$WORK/home/.config/audacity
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/home/run
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
# Only Zindra among the VST modules; the machine's LV2 and LADSPA plug-ins are switched
# off after the first start, wherever Audacity found them.
export VST_PATH=$WORK/vst LV2_PATH=$WORK/none LADSPA_PATH=$WORK/none VAMP_PATH=$WORK/none
export LC_ALL=C.UTF-8
unset LANGUAGE
unset LXVST_PATH

start_xvfb 1280x1024x24 "$WORK/xvfb.log" || exit 1

# Starts Audacity in the background, in WORK_DIR; its output goes to LOG.out and LOG.err.
# Audacity looks for plug-ins and modules under its working folder too (an "lv2" folder
# there is scanned as LV2 bundles), so it never starts in the caller's folder.
start_audacity() { # LOG
    (cd "$WORK" && exec "${RUNAS[@]}" "$AUDACITY" >"$1.out" 2>"$1.err" </dev/null) &
    AUDACITY_PID=$!
}

# Fails with Audacity's signal and log when it is no longer running, and when it caught
# a crash of its own and shows its debug report instead of going on.
check_alive() { # LOG
    if ! kill -0 "$AUDACITY_PID" 2>/dev/null; then
        local rc=0
        wait "$AUDACITY_PID" || rc=$?
        AUDACITY_PID=""
        report_death Audacity "$rc" "$1.err"
        exit 1
    fi
    if [[ -n $(xdotool search --all --onlyvisible --pid "$AUDACITY_PID" --name '^Debug report' 2>/dev/null) ]]; then
        echo "error: Audacity crashed and shows its debug report (/tmp/Audacity_dbgrpt-$AUDACITY_PID-*); the end of its log:"
        tail -n 25 "$1.err" | sed 's/^/  /'
        exit 1
    fi
}

# Waits up to SECONDS for COMMAND to succeed while Audacity runs.
wait_for() { # SECONDS LOG WHAT COMMAND...
    local seconds=$1 log=$2 what=$3
    shift 3
    local end=$((SECONDS + seconds))
    while ! "$@"; do
        check_alive "$log"
        if ((SECONDS >= end)); then
            echo "error: Audacity showed no $what within $seconds s; the end of its log:"
            tail -n 25 "$log.err" | sed 's/^/  /'
            exit 1
        fi
        sleep 0.2
    done
}

# The id of a visible window of Audacity's named like the pattern, or nothing.
window_named() { # PATTERN
    xdotool search --all --onlyvisible --pid "$AUDACITY_PID" --name "$1" 2>/dev/null | head -n 1 || true
}
# Audacity's visible windows, one line each: id, size, name.
show_windows() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$AUDACITY_PID" --name . 2>/dev/null); do
        echo "  $id $(xwininfo -id "$id" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }') $(xdotool getwindowname "$id")"
    done
}
has_window() { [[ -n $(window_named "$1") ]]; }
has_no_window() { [[ -z $(window_named "$1") ]]; }

# Stops Audacity and waits for it to end; it must not have died on its own.
stop_audacity() { # LOG
    check_alive "$1"
    kill "$AUDACITY_PID"
    local rc=0 waited
    for ((waited = 0; waited < 300; ++waited)); do
        kill -0 "$AUDACITY_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$AUDACITY_PID" 2>/dev/null || true
    wait "$AUDACITY_PID" || rc=$?
    AUDACITY_PID=""
    if ((rc != 0 && rc != 143 && rc != 137)); then report_death Audacity "$rc" "$1.err"; exit 1; fi
}

# ---- First start: Audacity scans the plug-ins and registers its modules ----
# Its temporary files in WORK_DIR from the start: by default they go to
# /var/tmp/audacity-USER, one folder for every user id without a name. English
# menus and dialogs, whose keys the steps below press.
mkdir -p "$CONFIG"
printf '[Directories]\nTempDir=%s\n[Locale]\nLanguage=en\n' "$WORK/tmp" >"$CONFIG/audacity.cfg"
if ((${#RUNAS[@]} > 0)); then chown -R "$AUDACITY_UID:$AUDACITY_UID" "$WORK/home"; fi
registered() {
    awk -v path="$WORK/vst/Zindra.so;0" '
        /^\[/ { mine = 0 }
        $0 == "Path=" path { mine = 1 }
        mine && /^Valid=1$/ { found = 1 }
        END { exit !found }' "$CONFIG/pluginregistry.cfg" 2>/dev/null &&
        grep -q '^mod-script-pipe=' "$CONFIG/audacity.cfg" 2>/dev/null
}
start_audacity "$WORK/first"
wait_for 180 "$WORK/first" "plug-in registration" registered
wait_for 120 "$WORK/first" "window" has_window .
stop_audacity "$WORK/first"
if ((${#RUNAS[@]} > 0)); then remove_ipc; fi

# ---- The settings for the second start -------------------------------------
# The scripting module on, no splash screen, temporary files in WORK_DIR, and no
# project left to recover from the first start, which was stopped.
awk -v tmp="$WORK/tmp" '
    /^\[/ { section = $0; skip = (section == "[ActiveProjects]") }
    section == "[Module]" && /^mod-script-pipe=/ { print "mod-script-pipe=1"; next }
    section == "[Directories]" && /^TempDir=/ { print "TempDir=" tmp; next }
    section == "[GUI]" && /^ShowSplashScreen=/ { next }
    { if (!skip || /^\[/) print }
    $0 == "[GUI]" { print "ShowSplashScreen=0" }' "$CONFIG/audacity.cfg" >"$CONFIG/audacity.cfg.new"
mv "$CONFIG/audacity.cfg.new" "$CONFIG/audacity.cfg"
# The first start's empty project, which Audacity would offer to recover.
find "$WORK/tmp" -mindepth 1 -delete
grep -q '^\[GUI\]' "$CONFIG/audacity.cfg" || printf '[GUI]\nShowSplashScreen=0\n' >>"$CONFIG/audacity.cfg"
# Every effect of another plug-in format or module switched off: Zindra is the only
# effect of its publisher, the last entry of the Effect menu.
awk -v path="$WORK/vst/Zindra.so;0" '
    function flush() {
        for (i = 1; i <= n; ++i) {
            if (foreign && lines[i] == "Enabled=1") lines[i] = "Enabled=0"
            print lines[i]
        }
        n = 0; foreign = 0
    }
    /^\[/ { flush(); plugin = 0; other = 0 }
    { lines[++n] = $0 }
    /^ProviderID=.*(LV2|LADSPA|VST|Vamp) Effects/ { plugin = 1 }
    /^Path=/ { other = ($0 != "Path=" path) }
    /^ProviderID=/ { foreign = 0 }
    /^Enabled=/ { if (plugin && other) foreign = 1; plugin = 0 }
    END { flush() }' "$CONFIG/pluginregistry.cfg" >"$CONFIG/pluginregistry.cfg.new"
mv "$CONFIG/pluginregistry.cfg.new" "$CONFIG/pluginregistry.cfg"
if ((${#RUNAS[@]} > 0)); then chown -R "$AUDACITY_UID:$AUDACITY_UID" "$WORK/home"; fi

# ---- Second start, driven through the pipe ---------------------------------
LOG=$WORK/audacity
rm -f "$TO_PIPE" "$FROM_PIPE"
start_audacity "$LOG"
pipes_ready() { [[ -p $TO_PIPE && -p $FROM_PIPE ]]; }
wait_for 120 "$LOG" "script pipe" pipes_ready
wait_for 120 "$LOG" "window" has_window .
# Opened for reading and writing, the pipes never block the opening; every read below
# has a time limit instead.
exec 3<>"$TO_PIPE" 4<>"$FROM_PIPE"

# Sends one command and reads its answer, up to the empty line after "BatchCommand
# finished"; fails unless it finished OK.
send() { # COMMAND [SECONDS]
    local command=$1 limit=${2:-120}
    printf '%s\n' "$command" >&3
    local line pending="" status="" answer="" end=$((SECONDS + limit)) rc
    while true; do
        check_alive "$LOG"
        rc=0
        IFS= read -r -t 1 -u 4 line || rc=$?
        if ((rc > 128)); then
            # Timed out; what came of a line so far is kept for the next read.
            pending+=$line
        elif ((rc == 0)); then
            line=$pending$line
            pending=""
            if [[ $line == "BatchCommand finished: "* ]]; then
                status=${line#BatchCommand finished: }
            elif [[ -z $line && -n $status ]]; then
                break
            else
                answer+="$line"$'\n'
            fi
        fi
        if ((rc != 0 && SECONDS >= end)); then
            echo "error: Audacity did not answer '$command' within $limit s; its windows:"
            show_windows
            if command -v import >/dev/null && import -window root "$WORK/failure.png" 2>/dev/null; then
                echo "  the screen: $WORK/failure.png"
            fi
            exit 1
        fi
    done
    if [[ $status != OK* ]]; then
        echo "error: '$command' ended with '$status':"
        printf '%s' "$answer" | sed 's/^/  /'
        exit 1
    fi
}

# A command that arrives while Audacity is still starting up can be lost without an
# answer. Audacity echoes a numbered message until one comes back; then one more, read
# up to its own answer, takes every late echo of the earlier ones out of the pipe.
echo_back() { # TEXT SECONDS
    printf 'Message: Text="%s"\n' "$1" >&3
    local line end=$((SECONDS + $2))
    while ((SECONDS < end)); do
        check_alive "$LOG"
        if IFS= read -r -t 1 -u 4 line && [[ $line == *"$1"* ]]; then
            # Up to the empty line that ends this answer.
            while IFS= read -r -t 10 -u 4 line && [[ -n $line ]]; do :; done
            return 0
        fi
    done
    return 1
}
ready=""
for ((probe = 1; probe <= 24; ++probe)); do
    if echo_back "zindra-ready-$probe." 5; then ready=$probe; break; fi
done
if [[ -z $ready ]] || ! echo_back "zindra-ready-last." 120; then
    echo "error: Audacity does not answer on its script pipe; its windows:"
    show_windows
    exit 1
fi
((ready == 1)) || echo "note: Audacity answered message $ready on its script pipe; the earlier ones were lost while it started"

for kind in stereo mono; do
    channels=$([[ $kind == stereo ]] && echo 2 || echo 1)
    send "Import2: Filename=$WORK/in/$kind.wav"
    send "SelectAll:"
    send "Zindra: Use_Preset=\"Factory Preset:$PROGRAM\""
    send "Export2: Filename=$WORK/out/$kind.wav NumChannels=$channels"
    echo "export $kind $WORK/out/$kind.wav"
    if [[ $kind == stereo ]]; then
        send "SelectAll:"
        send "RemoveTracks:"
    fi
done

# ---- The editor, opened from the effect's dialog ---------------------------
if [[ -n $GRABBER ]]; then
    send "SelectAll:"
    # The largest window is the project's.
    main=""
    largest=0
    for id in $(xdotool search --all --onlyvisible --pid "$AUDACITY_PID" --name . 2>/dev/null); do
        size=$(xwininfo -id "$id" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w * h }')
        if ((size > largest)); then largest=$size; main=$id; fi
    done
    [[ -n $main ]] || { echo "error: Audacity shows no project window"; exit 1; }
    # Effect menu, its last entry ("Zindra..."). A key pressed before the menu is up
    # is lost; the menu is asked for again then, up to five times.
    dialog=""
    for attempt in 1 2 3 4 5; do
        xdotool windowfocus --sync "$main" key --delay 100 alt+c
        sleep 0.5
        xdotool key --delay 100 End
        xdotool key --delay 100 Return
        end=$((SECONDS + 10 * attempt))
        while ((SECONDS < end)); do
            check_alive "$LOG"
            dialog=$(window_named '^Zindra$')
            [[ -n $dialog ]] && break 2
            sleep 0.2
        done
        xdotool key Escape Escape
    done
    [[ -n $dialog ]] || { echo "error: the Effect menu did not open Zindra's dialog"; exit 1; }
    # Zindra's view: the editor-sized window inside the dialog.
    view=""
    for ((waited = 0; waited < 300; ++waited)); do
        view=$(xwininfo -tree -id "$dialog" | awk '/ 550x425\+/ { print $1; exit }')
        [[ -z $view ]] || break
        sleep 0.1
    done
    if [[ -z $view ]]; then
        echo "error: Zindra's dialog has no 550 x 425 editor window; its windows:"
        xwininfo -tree -id "$dialog" | sed 's/^/  /'
        exit 1
    fi
    grab_status=0
    "$GRABBER" "$view" "$WORK/editor.png" "$REFERENCE" 60 || grab_status=$?
    case $grab_status in
        0) echo "editor $WORK/editor.png matched" ;;
        3) echo "editor $WORK/editor.png differs" ;;
        *) echo "error: the grabber ended with status $grab_status"; exit 1 ;;
    esac
    xdotool windowfocus --sync "$dialog" key Escape
    wait_for 60 "$LOG" "closed dialog" has_no_window '^Zindra$'
fi

# ---- Quit, without saving the project ---------------------------------------
printf 'Exit:\n' >&3
end=$((SECONDS + 120))
while kill -0 "$AUDACITY_PID" 2>/dev/null; do
    ask=$(window_named '^Save changes')
    if [[ -n $ask ]]; then xdotool windowfocus --sync "$ask" key alt+n 2>/dev/null || true; fi
    if ((SECONDS >= end)); then
        echo "error: Audacity did not quit within 120 s"
        exit 1
    fi
    sleep 0.2
done
status=0
wait "$AUDACITY_PID" || status=$?
AUDACITY_PID=""
if ((status != 0)); then
    report_death Audacity "$status" "$LOG.err"
    exit 1
fi
echo "stderr $LOG.err"
