#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Instructions per sample of every plug-in path over the engine's block path,
# counted by callgrind on one pass of the demo voice (bench/plugin_count:
# "Snappy C Major", 44.1 kHz, 512-sample blocks):
#
#   scripts/count-plugin-paths.sh [BUILD] [PATH ...]
#
# BUILD is the build folder whose bench/plugin_count runs (default
# build/default; the programs are not built here). The paths default to all
# of them: vst vst-double lv2 lv2-mono clap clap-events. The engine alone is
# always counted first. ZINDRA_VST_MODULE, ZINDRA_LV2_MODULE and
# ZINDRA_CLAP_MODULE count other modules (PluginRuns.h). Counts are steady
# under load, where times are not.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/default}
shift || true
PATHS=("$@")
[[ ${#PATHS[@]} -gt 0 ]] || PATHS=(vst vst-double lv2 lv2-mono clap clap-events)
PROGRAM="$BUILD/bench/plugin_count"
[[ -x "$PROGRAM" ]] || { echo "no $PROGRAM: build the plugin_count target" >&2; exit 1; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# Instructions per sample of one path.
count() {
    local samples
    samples=$(valgrind --tool=callgrind --toggle-collect='*countedRun*' \
        --callgrind-out-file="$OUT/$1.out" "$PROGRAM" "$1" 2>/dev/null | awk '{print $1}')
    awk -v samples="$samples" '/^summary:/ {printf "%.2f\n", $2 / samples}' "$OUT/$1.out"
}

engine=$(count engine)
printf '%-12s %8s %8s %7s\n' path instr over percent
printf '%-12s %8.2f %8s %7s\n' engine "$engine" - -
for path in "${PATHS[@]}"; do
    figure=$(count "$path")
    awk -v p="$path" -v f="$figure" -v e="$engine" \
        'BEGIN {printf "%-12s %8.2f %8.2f %6.2f%%\n", p, f, f - e, (f / e - 1) * 100}'
done
