#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Qtractor's own plug-in scanner (Debian's qtractor 0.9.31) reads Zindra.clap
# and lists both plug-ins with their audio ports (in:out), MIDI ports,
# parameters and features, as its plug-in dialog shows them.
#   qtractor-scan.sh ZINDRA_CLAP
set -eu
module=$1
scanner=$(ls /usr/lib/*/qtractor/qtractor_plugin_scan 2>/dev/null | head -n 1 || true)
if [ -z "$scanner" ]; then
    echo "SKIPPED: qtractor is not installed (apt-get install qtractor)"
    exit 0
fi
out=$(printf 'CLAP:%s\n' "$module" | timeout 60 "$scanner" 2>&1)
echo "$out"
check() {
    if ! printf '%s\n' "$out" | grep -q "^CLAP|$1|$module|$2|"; then
        echo "FAILED: no line for $1 ($2)"
        exit 1
    fi
}
# Name, audio in:out, MIDI in:out, parameters, features; then the index.
check 'Zindra|2:2|1:0|31:0|GUI,EXT,RT' 0
check 'Zindra Mono|1:1|1:0|31:0|GUI,EXT,RT' 1
[ "$(printf '%s\n' "$out" | grep -c '^CLAP|')" -eq 2 ] || { echo "FAILED: not two plug-ins"; exit 1; }
echo "PASSED"
