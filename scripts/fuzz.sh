#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every libFuzzer target built in a build folder for SECONDS each.
#
#   scripts/fuzz.sh BUILD_DIR SECONDS [TARGET...]
#
# Targets are the executables in BUILD_DIR/fuzz/ (see fuzz/*.cmake); naming
# some runs only those. Each run starts from the seeds in fuzz/corpus/NAME/
# and the saved crashers in fuzz/regressions/NAME/, uses fuzz/NAME.dict when
# it exists, and writes what it learns to BUILD_DIR/fuzz-work/NAME/corpus/ (the
# committed seeds are never changed). A crashing input is kept in
# BUILD_DIR/fuzz-work/NAME/artifacts/; copy it to fuzz/regressions/NAME/ once
# the fault is fixed, so the normal test build replays it (fuzz_replay_NAME).
# Exits non-zero when any target found a failure.
set -euo pipefail

if (($# < 2)); then
    sed -n '3,13p' "$0"
    exit 2
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$1" && pwd)
SECONDS_EACH=$2
shift 2

targets=()
if (($# > 0)); then
    for name in "$@"; do targets+=("$BUILD/fuzz/$name"); done
else
    while IFS= read -r exe; do targets+=("$exe"); done < <(
        find "$BUILD/fuzz" -maxdepth 1 -type f -executable 2>/dev/null | sort)
fi
if ((${#targets[@]} == 0)); then
    echo "No fuzz targets in $BUILD/fuzz (configure with the fuzz preset and build first)."
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Link controls hand their address to the desktop's opener, found along PATH;
# the targets run with a PATH that has none, so a click a fuzzer makes on a
# link starts no browser. The sanitizers still find their symbolizer.
if [[ -z ${ASAN_SYMBOLIZER_PATH:-} ]] && symbolizer=$(command -v llvm-symbolizer); then
    export ASAN_SYMBOLIZER_PATH=$symbolizer
fi
no_opener="$BUILD/fuzz-work/no-opener"
mkdir -p "$no_opener"

failed=()
for exe in "${targets[@]}"; do
    name=$(basename "$exe")
    if [[ ! -x "$exe" ]]; then
        echo "$name: not built"
        failed+=("$name")
        continue
    fi
    work="$BUILD/fuzz-work/$name"
    mkdir -p "$work/corpus" "$work/artifacts"
    inputs=("$work/corpus")
    for dir in "$ROOT/fuzz/corpus/$name" "$ROOT/fuzz/regressions/$name"; do
        [[ -d "$dir" ]] && inputs+=("$dir")
    done
    options=(-max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="$work/artifacts/")
    [[ -f "$ROOT/fuzz/$name.dict" ]] && options+=(-dict="$ROOT/fuzz/$name.dict")

    echo "== $name: ${SECONDS_EACH}s"
    status=0
    PATH="$no_opener" "$exe" "${options[@]}" "${inputs[@]}" >"$work/log.txt" 2>&1 || status=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log.txt" | tail -1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$work/log.txt" | tail -1 || true)
    echo "   executions: ${execs:-?} (${rate:-?}/s), ${cov:-cov: ?}," \
        "corpus: $(ls "$work/corpus" | wc -l) files"
    if ((status != 0)); then
        echo "   FAILED (exit $status); log: $work/log.txt"
        grep -E 'ERROR:|SUMMARY:|runtime error|Test unit written' "$work/log.txt" | head -5 | sed 's/^/   /'
        failed+=("$name")
    fi
done

if ((${#failed[@]} > 0)); then
    echo "Fuzz failures: ${failed[*]}"
    exit 1
fi
echo "All fuzz targets ran clean."
