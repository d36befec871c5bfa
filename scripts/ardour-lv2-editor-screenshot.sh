#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Opens the LV2 editor of "Zindra Mono" inside Ardour 7 on a private X
# server, plays it with xdotool and takes a screenshot of the screen
# (scripts/ardour-editor-screenshot.sh, given the bundle's folder).
#
#   scripts/ardour-lv2-editor-screenshot.sh [BUNDLE_DIR] [OUT_PNG]
#
# BUNDLE_DIR defaults to build/default/bundles/Zindra.lv2, OUT_PNG to
# docs/ardour-lv2-editor.png.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
exec "$ROOT/scripts/ardour-editor-screenshot.sh" \
    "${1:-$ROOT/build/default/bundles/Zindra.lv2}" "${2:-$ROOT/docs/ardour-lv2-editor.png}"
