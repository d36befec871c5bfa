#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user installs it: cpack makes it from the build tree, dpkg
# installs it into a scratch root of its own (never the machine's), lv2ls lists both
# plug-ins, the packaged zindra finds the modules with no path given, and dpkg removes it
# again without leaving a file behind.
#
#   tests/package/deb-install.sh BUILD_DIR
#
# Exits 77 (skipped) where dpkg or cpack cannot be used.
set -euo pipefail
BUILD=$1
for tool in dpkg dpkg-deb cpack lv2ls; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zindra-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# A root that dpkg keeps its own database in.
ROOT=$WORK/root
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
touch "$ROOT/var/lib/dpkg/status" "$ROOT/var/lib/dpkg/available"
dpkg_in_root() {
    dpkg --root="$ROOT" --force-not-root --force-depends --force-script-chrootless \
        --log=/dev/null "$@"
}
dpkg_in_root --version >/dev/null 2>&1 || { echo "skipped: dpkg cannot use a scratch root"; exit 77; }

cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" -G DEB >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log"; fail "cpack"; }
DEB=$(ls "$WORK"/out/zindra_*.deb)
dpkg_in_root -i "$DEB" >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log"; fail "dpkg -i"; }

# Where the package puts everything.
for file in usr/bin/zindra usr/lib/vst/Zindra.so usr/lib/clap/Zindra.clap \
    usr/lib/lv2/Zindra.lv2/manifest.ttl usr/share/doc/zindra/README.md \
    usr/share/doc/zindra/LICENSE; do
    [[ -e $ROOT/$file ]] || fail "the package has no /$file"
done

# Both plug-ins of the bundle, as LV2 hosts list them.
listed=$(LV2_PATH=$ROOT/usr/lib/lv2 lv2ls)
for uri in https://zindra.example.org/lv2/zindra https://zindra.example.org/lv2/zindra-mono; do
    grep -qx "$uri" <<<"$listed" || fail "lv2ls does not list $uri: $listed"
done

# The packaged command finds its modules under its own prefix, with no path given and
# nothing of the user's (no HOME folders, no path variables).
for format in vst clap; do
    module=$([[ $format == vst ]] && echo vst/Zindra.so || echo clap/Zindra.clap)
    info=$(env -i PATH=/usr/bin:/bin HOME=$WORK/nohome "$ROOT/usr/bin/zindra" info --format "$format" 2>&1) ||
        fail "zindra info --format $format: $info"
    first=$(head -n 1 <<<"$info")
    [[ $first == *"$ROOT/usr/lib/$module" ]] || fail "zindra info --format $format: $first"
done

# Removed cleanly: no file of it left.
dpkg_in_root -r zindra >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log"; fail "dpkg -r"; }
left=""
[[ ! -d $ROOT/usr ]] || left=$(find "$ROOT/usr" -type f -o -type l | head -n 5)
[[ -z $left ]] || fail "dpkg -r left: $left"
echo "the package installs, works from its prefix and removes cleanly"
