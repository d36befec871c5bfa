#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the soak test (tests/soak/: four effects under audio, MIDI floods,
# automation, programs, chunks, rate changes and editor openings, each on its
# own thread) for a given time under AddressSanitizer and ThreadSanitizer.
#
#   scripts/soak.sh SECONDS [asan] [tsan]
#
# With neither named, both run, one after the other, each for SECONDS. The
# builds are build/soak-asan and build/soak-tsan, configured on first use
# (ZINDRA_SOAK_ASAN_BUILD and ZINDRA_SOAK_TSAN_BUILD name other folders).
# Without DISPLAY the run goes through xvfb-run when it is installed, so the
# editor opens in real X windows; ZINDRA_SOAK_HEADLESS=1 keeps it headless.
# Each run's output is kept in its build folder as soak.log. Exits non-zero
# when a run fails or a sanitizer reports anything (a race, an error, a leak).
set -euo pipefail

if (($# < 1)) || ! [[ $1 =~ ^[0-9]+$ ]]; then
    sed -n '3,14p' "$0"
    exit 2
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=$1
shift
kinds=("$@")
((${#kinds[@]} > 0)) || kinds=(asan tsan)

# Configures (once) and builds the soak test in one folder.
build() {
    local dir=$1 sanitize=$2 type=$3
    if [[ ! -f "$dir/CMakeCache.txt" ]]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
            -DZINDRA_SANITIZE="$sanitize" -DZINDRA_BUILD_BENCH=OFF >/dev/null
    fi
    cmake --build "$dir" --target soak_ZindraSoak
}

runner=()
if [[ "${ZINDRA_SOAK_HEADLESS:-0}" == 1 ]]; then
    unset DISPLAY
elif [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

failed=()
for kind in "${kinds[@]}"; do
    case $kind in
    asan)
        dir=${ZINDRA_SOAK_ASAN_BUILD:-$ROOT/build/soak-asan}
        build "$dir" address,undefined Debug
        export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
        export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
        ;;
    tsan)
        dir=${ZINDRA_SOAK_TSAN_BUILD:-$ROOT/build/soak-tsan}
        build "$dir" thread RelWithDebInfo
        export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
        ;;
    *)
        echo "unknown run '$kind' (asan or tsan)"
        exit 2
        ;;
    esac
    echo "== $kind: ${SECONDS_EACH}s"
    status=0
    ZINDRA_SOAK_SECONDS=$SECONDS_EACH "${runner[@]}" "$dir/tests/soak/soak_ZindraSoak" \
        >"$dir/soak.log" 2>&1 || status=$?
    grep -E '^(effect|[0-9]+ chunk)' "$dir/soak.log" | sed 's/^/   /' || true
    if ((status != 0)) || grep -qE 'WARNING: ThreadSanitizer|ERROR: (Address|Leak)Sanitizer|runtime error' "$dir/soak.log"; then
        echo "   FAILED (exit $status); log: $dir/soak.log"
        grep -E 'WARNING:|ERROR:|SUMMARY:|runtime error|Failure' "$dir/soak.log" | head -5 | sed 's/^/   /'
        failed+=("$kind")
    else
        echo "   clean"
    fi
done

if ((${#failed[@]} > 0)); then
    echo "Soak failures: ${failed[*]}"
    exit 1
fi
echo "Soak runs clean."
