# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the scripts that start real hosts (sourced, not run).
#
#   ardour_fpu_flags           on a CPU with AVX-512, and unless the caller chose
#                              ARDOUR_FPU_FLAGS, keeps Ardour 7 off its AVX-512 buffer routines
#   describe_status WHAT RC    one line saying how a program run through `timeout` ended
#   report_death WHAT RC LOG   that line and the end of the program's log, on stdout

# Ardour 7.3's AVX-512 routines for mixing, copying and scaling buffers write up to 16
# floats past the end of a buffer whenever source and destination are misaligned
# differently, and its exporter does exactly that on every cycle: the heap breaks with or
# without any plug-in (fixed in Ardour 8.5). ARDOUR_FPU_FLAGS=95 is Ardour's own switch
# for the instruction sets it may use: SSE, AVX and FMA stay, AVX-512 is masked.
ardour_fpu_flags() {
    if [[ -z ${ARDOUR_FPU_FLAGS:-} ]] && grep -qw avx512f /proc/cpuinfo 2>/dev/null; then
        export ARDOUR_FPU_FLAGS=95
        echo "note: this CPU has AVX-512; ARDOUR_FPU_FLAGS=95 keeps Ardour 7.3 off its AVX-512 buffer routines, which overrun misaligned buffers"
    elif [[ -n ${ARDOUR_FPU_FLAGS:-} ]]; then
        echo "note: ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS (given)"
    fi
}

# `timeout` ends with 124 when it had to stop the program, and with 128 + N when the
# program died of signal N.
describe_status() { # WHAT RC
    local what=$1 rc=$2
    if ((rc == 124)); then
        echo "$what hung: stopped by the time limit"
    elif ((rc > 128 && rc < 128 + 65)); then
        echo "$what died of signal $((rc - 128)) (SIG$(kill -l $((rc - 128)) 2>/dev/null || echo '?'))"
    else
        echo "$what ended with status $rc"
    fi
}

report_death() { # WHAT RC LOG
    echo "error: $(describe_status "$1" "$2"); the end of its log ($3):"
    tail -n 25 "$3" 2>/dev/null | sed 's/^/  /'
}

# A private X server: Xvfb picks a free display number itself (-displayfd), so a host
# never lands on somebody else's server. Sets XVFB_PID and exports DISPLAY once the
# server answers; the caller stops it (kill "$XVFB_PID").
start_xvfb() { # SCREEN (WxHxD) LOG
    local numfile
    numfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$numfile" >"$2" 2>&1 &
    XVFB_PID=$!
    local tries
    for ((tries = 0; tries < 600; ++tries)); do
        if [[ $(wc -l <"$numfile") -ge 1 ]] && DISPLAY=":$(head -n 1 "$numfile")" xdpyinfo >/dev/null 2>&1; then
            export DISPLAY=":$(head -n 1 "$numfile")"
            rm -f "$numfile"
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$numfile"
    echo "error: Xvfb did not start; its log:"
    sed 's/^/  /' "$2"
    return 1
}
