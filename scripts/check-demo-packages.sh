#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The first run's package list against a fresh machine: apt-get simulates installing
# LIST (default scripts/packages.txt) on a Debian with nothing installed (an empty package
# database), and this fails when what it would install names a package that only the
# tests need (scripts/packages-test.txt), a host or a peer's plug-ins.
#
#   scripts/check-demo-packages.sh [LIST]
#
# Exits 77 (skipped) where apt-get cannot simulate (no apt, no package lists).
set -euo pipefail
cd "$(dirname "$0")/.."
LIST=${1:-scripts/packages.txt}
command -v apt-get >/dev/null || { echo "skipped: no apt-get"; exit 77; }
mapfile -t wanted < <(grep -v '^#' "$LIST" | sed '/^$/d')
mapfile -t testOnly < <(grep -v '^#' scripts/packages-test.txt | sed '/^$/d')
# The hosts and peers' plug-ins by name, whatever list they come from.
hosts='^(ardour|audacity|qtractor|carla|lmms|muse|rosegarden|hydrogen|zynaddsubfx|lv2file|x42-plugins|zam-plugins|dpf-plugins|calf-plugins|lsp-plugins)'
if ! plan=$(apt-get -s -o Dir::State::Status=/dev/null -o Debug::NoLocking=1 \
    install --no-install-recommends "${wanted[@]}" 2>&1); then
    if grep -q "Unable to locate package" <<<"$plan" && ! apt-cache policy build-essential | grep -q Candidate; then
        echo "skipped: no package lists (run apt-get update)"
        exit 77
    fi
    echo "apt-get cannot install $LIST on a fresh machine:"
    echo "$plan"
    exit 1
fi
mapfile -t installed < <(awk '$1 == "Inst" {print $2}' <<<"$plan")
bad=()
for pkg in "${installed[@]}"; do
    [[ $pkg =~ $hosts ]] && bad+=("$pkg (a host or a peer's plug-ins)")
    for other in "${testOnly[@]}"; do
        [[ $pkg == "$other" ]] && bad+=("$pkg (only the tests need it)")
    done
done
if ((${#bad[@]} > 0)); then
    echo "a fresh machine's first run would install:"
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
echo "${#installed[@]} packages for a fresh machine's first run, none of them a host's or the tests'"
