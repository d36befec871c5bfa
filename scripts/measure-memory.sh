#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory per Zindra effect: with the editor closed, open headless and
# open in an X window (through xvfb-run when there is no display), and the
# growth over repeated openings.
#
#   scripts/measure-memory.sh [INSTANCES] [CYCLES]
#
# INSTANCES effects (default 16) are made one after the other; the figure per
# further effect is the growth from the first to the last, divided by the
# others. CYCLES (default 20) more openings of every editor follow. The
# probe (bench/memory_probe.cpp) is built in build/measure (RelWithDebInfo;
# ZINDRA_MEMORY_BUILD names another folder). Exits non-zero when an effect
# without its editor costs 2 MiB or more.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
INSTANCES=${1:-16}
CYCLES=${2:-20}
BUILD=${ZINDRA_MEMORY_BUILD:-$ROOT/build/measure}
GOAL_KIB=2048

if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target memory_probe >/dev/null
probe="$BUILD/bench/memory_probe"

"$probe" --instances "$INSTANCES" --editor none | tee "$BUILD/memory-none.txt"
"$probe" --instances "$INSTANCES" --editor headless --cycles "$CYCLES"
if [[ -n "${DISPLAY:-}" ]]; then
    "$probe" --instances "$INSTANCES" --editor x11 --cycles "$CYCLES"
elif command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$probe" --instances "$INSTANCES" --editor x11 \
        --cycles "$CYCLES"
else
    echo "editor x11: skipped (no display and no xvfb-run)"
fi

per_effect=$(sed -n 's/^  each further one: *\([0-9.]*\) KiB resident.*/\1/p' "$BUILD/memory-none.txt")
if [[ -z "$per_effect" ]]; then
    echo "No figure for an effect without its editor."
    exit 1
fi
if ((${per_effect%.*} >= GOAL_KIB)); then
    echo "An effect without its editor costs ${per_effect} KiB: over the goal of ${GOAL_KIB} KiB."
    exit 1
fi
echo "An effect without its editor costs ${per_effect} KiB (goal: under ${GOAL_KIB} KiB)."
