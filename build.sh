#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Zindra's set-up and build driver.
#
#   ./build.sh demo    build the modules and zindra, correct the demo voice, write the result and its plots
#   ./build.sh test    build and run every test: the normal build, ASan+UBSan, and the TSan stress tests
#   ./build.sh package build the Debian package and the tarball (into build/package)
#   ./build.sh deps    only install the Debian packages the project needs (both lists)
#   ./build.sh fuzz [SECONDS]   build the libFuzzer targets and run each for SECONDS (default 60)
#
# On a fresh Debian machine each command first installs what it misses (apt-get when run
# as root; otherwise it prints the one command to run): demo and package the packages of
# scripts/packages.txt only, test, deps and fuzz those of scripts/packages-test.txt too.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}

need_packages() { # LIST...
    local missing=() list
    for list in "$@"; do
        while read -r pkg; do
            [[ -z "$pkg" || "$pkg" == \#* ]] && continue
            dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
        done <"$list"
    done
    if ((${#missing[@]} == 0)); then return 0; fi
    if [[ $(id -u) -eq 0 ]]; then
        echo "Installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "Missing Debian packages. Run:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
}

BUILD_PACKAGES=scripts/packages.txt
TEST_PACKAGES=scripts/packages-test.txt

configure_build() { # preset
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$JOBS"
}

# Tests that open X windows need a display; start a private Xvfb unless one is given.
# Xvfb picks a free display number itself (-displayfd), so the tests never land on
# somebody else's server; the server is stopped on every way out, Ctrl-C included.
with_display() {
    if [[ -n "${ZINDRA_NO_XVFB:-}" ]]; then "$@"; return; fi
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/zindra-xvfb.XXXXXX")
    # -displayfd writes the number once the server listens.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$dir/display" >"$dir/log" 2>&1 &
    local xpid=$!
    # shellcheck disable=SC2064 # the server's pid and folder are fixed here
    trap "kill $xpid 2>/dev/null || true; wait $xpid 2>/dev/null || true; rm -rf '$dir'" EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    local num="" waited
    for ((waited = 0; waited < 600; ++waited)); do
        if [[ $(wc -l <"$dir/display") -ge 1 ]]; then
            num=$(head -n 1 "$dir/display")
            # It answers requests.
            if DISPLAY=":$num" xdpyinfo >/dev/null 2>&1; then break; fi
        fi
        kill -0 "$xpid" 2>/dev/null || break
        sleep 0.1
    done
    if ((waited >= 600)) || ! kill -0 "$xpid" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    local rc=0
    DISPLAY=":$num" "$@" || rc=$?
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
    rm -rf "$dir"
    trap - EXIT INT TERM
    return $rc
}

run_tests() {
    scripts/check-format.sh
    scripts/check-layers.sh
    configure_build default
    with_display ctest --preset default -j "$JOBS"
    configure_build asan
    # intercept_tls_get_addr=0: GCC 12's sanitizer runtime takes a dynamic TLS
    # block that happens to start 16 bytes into a page for an old glibc's
    # header and reads garbage bounds from before it, and the leak check's
    # tracer then dies after a test has passed (a module with thread_local
    # data, loaded and unloaded, at an unlucky heap layout).
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        with_display ctest --preset asan -j "$JOBS" -LE "stress|realhost|package"
    configure_build tsan
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        with_display ctest --preset tsan -j "$JOBS"
}

# The demo builds only what it runs: the three modules and the zindra command.
run_demo() {
    configure_build demo
    scripts/demo.sh build/demo
}

run_package() {
    configure_build package
    (cd build/package && cpack -G "DEB;TGZ")
    echo "Packages: $(ls build/package/zindra_*.deb build/package/zindra-*.tar.gz | tr '\n' ' ')"
}

run_fuzz() {
    local secs=${1:-60}
    configure_build fuzz
    scripts/fuzz.sh build/fuzz "$secs"
}

cmd=${1:-}
case "$cmd" in
    deps) need_packages "$BUILD_PACKAGES" "$TEST_PACKAGES" ;;
    test) need_packages "$BUILD_PACKAGES" "$TEST_PACKAGES"; run_tests ;;
    demo) need_packages "$BUILD_PACKAGES"; run_demo ;;
    package) need_packages "$BUILD_PACKAGES"; run_package ;;
    fuzz) need_packages "$BUILD_PACKAGES" "$TEST_PACKAGES"; shift; run_fuzz "${1:-60}" ;;
    *) sed -n '3,13p' "$0"; exit 2 ;;
esac
