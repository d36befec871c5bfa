#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Zindra Mono" in jalv on a private JACK server with the dummy driver, in
# each detection: the latency jalv tells JACK (from the plug-in's latency
# port) must be what a signal through the plug-in shows. jack_iodelay sends
# its test tones through the plug-in (Amount 0, so nothing is shifted) and
# measures the round trip, which is the plug-in's delay plus one JACK period
# (the loop from jack_iodelay back to itself waits one cycle).
#
#   jalv-live-test.sh Zindra.lv2 WORK_DIR
# Exit 77 (skipped) where jackd, jalv or jack_iodelay is not installed or
# JACK cannot start here.
set -uo pipefail
# LV2_PATH names the folder that holds Zindra.lv2.
bundles=$(cd "$1" && pwd)
[[ "$bundles" == *.lv2 ]] && bundles=$(dirname "$bundles")
work=$2
rate=48000
period=256

skip() { echo "[  SKIPPED ] $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
for tool in jackd jalv jack_iodelay jack_connect jack_lsp; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

rm -rf "$work"
mkdir -p "$work"
export JACK_DEFAULT_SERVER="zindra-test-$$" JACK_NO_AUDIO_RESERVATION=1 LV2_PATH="$bundles"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT
setsid jackd --no-realtime -d dummy -r $rate -p $period >"$work/jackd.log" 2>&1 </dev/null &
pids+=($!)
up=false
for _ in $(seq 50); do
    jack_lsp >/dev/null 2>&1 && up=true && break
    sleep 0.1
done
$up || skip "JACK does not start here"

# mode value, expected latency
status=0
for mode in "0 $((rate / 100 + 1))" "1 $((rate / 100 + 1))" "2 $((rate * 2 / 1000 + 1))"; do
    read -r detection expected <<<"$mode"
    name="zindra$detection"
    # jalv runs as long as its standard input stays open.
    sleep 120 | setsid jalv -n "$name" -c Detection="$detection" -c CorAmt=0 \
        https://zindra.example.org/lv2/zindra-mono >"$work/jalv-$detection.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        jack_lsp 2>/dev/null | grep -q "^$name:out" && break
        sleep 0.1
    done
    jack_lsp 2>/dev/null | grep -q "^$name:out" || fail "jalv did not start the plug-in"
    # jalv reads the latency port after the first cycles: wait for JACK to
    # carry the plug-in's figure (it starts at 0).
    reported=""
    for _ in $(seq 100); do
        reported=$(jack_lsp -l "$name:out" | sed -n 's/.*playback latency = \[ \([0-9]*\) .*/\1/p')
        [[ -n "$reported" && "$reported" != 0 ]] && break
        sleep 0.1
    done
    setsid stdbuf -o0 timeout 30 jack_iodelay >"$work/iodelay-$detection.log" 2>&1 </dev/null &
    iodelay=$!
    pids+=($iodelay)
    for _ in $(seq 50); do
        jack_lsp 2>/dev/null | grep -q '^jack_delay:out' && break
        sleep 0.1
    done
    jack_connect jack_delay:out "$name:in" && jack_connect "$name:out" jack_delay:in ||
        fail "cannot connect jack_iodelay"
    # jack_iodelay prints a figure once it has locked on its tones; two
    # alike in a row are the measurement.
    measured=""
    for _ in $(seq 150); do
        sleep 0.1
        figures=$(tr '\r' '\n' <"$work/iodelay-$detection.log" |
            sed -n 's/^ *\([0-9]*\)\.[0-9]* frames .*total roundtrip latency.*/\1/p' | tail -n 2)
        [[ $(wc -l <<<"$figures") -eq 2 && $(sort -u <<<"$figures" | wc -l) -eq 1 ]] || continue
        measured=$(head -n 1 <<<"$figures")
        break
    done
    delay=$((${measured:-0} - period))
    echo "Detection $detection: jalv reports $reported, the plug-in delays by $delay, expected $expected"
    [[ "$reported" == "$expected" && "$delay" == "$expected" ]] || status=1
    kill -- "-$iodelay" 2>/dev/null
    pkill -f "jalv -n $name " 2>/dev/null
    for _ in $(seq 50); do
        jack_lsp 2>/dev/null | grep -q "^jack_delay:\|^$name:" || break
        sleep 0.1
    done
done
((status == 0)) || fail "reported and delivered latency differ"
echo "jalv: every detection delivers the latency it reports"
