#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a tracked C or C++ file differs from what clang-format makes of
# it with the repository's .clang-format. Uses Debian's clang-format
# (scripts/packages.txt); fix a failure with
#   clang-format -i <file>...
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
    echo "check-format: $format not found (Debian package clang-format)" >&2
    exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.h' '*.hpp' '*.c' '*.cpp')
else
    mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.h' -o -name '*.hpp' \
        -o -name '*.c' -o -name '*.cpp' \) -print | sort)
fi
if ! "$format" --dry-run --Werror "${files[@]}"; then
    echo "check-format: the files above are not formatted; run clang-format -i on them" >&2
    exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
