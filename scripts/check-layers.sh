#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source folder includes a header of, or links the library of, a
# folder that is not below it. The layers, bottom first:
#
#   vst, xp          the host interface and the portable helpers
#   framework        effect, parameters, programs            (xp, vst)
#   engine           the signal path                         (nothing)
#   editor           canvas, drawing context, offscreen image, window
#                                                            (xp)
#   editor/platform  the X11 view                            (editor)
#   skin             skin model, builder, control base and factory, runtime
#                                                            (editor, framework)
#   controls         the framework's controls                (skin and below)
#   core             the format-independent product: parameter table,
#                    programs, MIDI queue, per-sample loop   (engine, framework)
#   plugin/controls    the product's controls and editor data  (controls, engine)
#   plugin           the product and its module              (everything above)
#   editorhost       the LV2 and CLAP editor: its model over the controls a
#                    format carries, and the host the format files drive
#                                                            (everything above)
#   lv2              the LV2 format: instance, reader, UI    (everything above)
#   clap             the CLAP format: its interface, instance, editor
#                                                            (everything above lv2)
#
# Run from the test command (./build.sh test); ./scripts/check-layers.sh on
# its own prints each upward dependency it finds.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may use besides itself.
declare -A allowed=(
    [vst]=""
    [xp]=""
    [framework]="xp vst"
    [engine]=""
    [editor]="xp"
    [editor/platform]="editor"
    [skin]="editor framework xp vst"
    [controls]="skin editor framework xp vst"
    [core]="engine framework xp vst"
    [plugin/controls]="controls skin editor framework xp vst engine"
    [plugin]="plugin/controls core controls skin editor editor/platform framework xp vst engine"
    [editorhost]="plugin plugin/controls core controls skin editor editor/platform framework xp vst engine"
    [lv2]="editorhost plugin plugin/controls core controls skin editor editor/platform framework xp vst engine"
    [clap]="editorhost plugin plugin/controls core controls skin editor editor/platform framework xp vst engine"
)
# The library each folder builds.
declare -A library=(
    [zindra_vst]=vst
    [zindra_xp]=xp
    [zindra_framework]=framework
    [zindra_engine]=engine
    [zindra_editor]=editor
    [zindra_editor_platform]=editor/platform
    [zindra_skin]=skin
    [zindra_controls]=controls
    [zindra_core]=core
    [zindra_plugin_controls]=plugin/controls
    [zindra_plugin]=plugin
    [zindra_scales]=core
    [zindra_editor_host]=editorhost
    [zindra_lv2]=lv2
    [zindra_clap]=clap
)
# Test folders whose includes follow their layer's rule (tests/ is on the
# include path too, so "skin/EditorFixtures.h" is the skin layer's fixture).
# tests/platform is left out: it drives whole editors through an X server.
declare -A tests=(
    [tests/editor]=editor
    [tests/skin]=skin
    [tests/controls]=controls
    [tests/core]=core
    [tests/plugin/controls]=plugin/controls
    [tests/editorhost]=editorhost
    [tests/lv2]=lv2
    [tests/clap]=clap
)

failures=0
fail() {
    echo "upward dependency: $*" >&2
    failures=$((failures + 1))
}

# The layer of an include path or of a folder; empty when it is no layer.
layer_of() {
    case "$1" in
        editor/platform/* | editor/platform) echo editor/platform ;;
        plugin/controls/* | plugin/controls) echo plugin/controls ;;
        support/*) echo support ;;
        */*)
            local top=${1%%/*}
            [[ -n "${allowed[$top]+x}" ]] && echo "$top"
            ;;
    esac
    return 0
}

may_use() { # folder layer
    [[ "$1" == "$2" ]] && return 0
    local other
    for other in ${allowed[$1]}; do
        [[ "$other" == "$2" ]] && return 0
    done
    return 1
}

check_includes() { # directory layer [extra allowed layer]
    local dir=$1 layer=$2 extra=${3:-} file path used
    for file in "$dir"/*.h "$dir"/*.cpp; do
        [[ -e "$file" ]] || continue
        while IFS= read -r path; do
            used=$(layer_of "$path")
            [[ -z "$used" || "$used" == "$extra" ]] && continue
            may_use "$layer" "$used" || fail "$file includes \"$path\" ($layer -> $used)"
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done
}

check_links() { # directory layer
    local file=$1/CMakeLists.txt layer=$2 text call args target dep
    [[ -e "$file" ]] || return 0
    # One line, comments dropped, so that calls over several lines match.
    text=$(sed 's/#.*//' "$file" | tr '\n' ' ')
    while IFS= read -r call; do
        args=$(sed -E 's/^[a-z_]+[[:space:]]*\(//; s/\)$//' <<<"$call")
        read -r target _ <<<"$args"
        # The target's own layer when it is a project library, else the
        # folder's (an executable or module defined here).
        local owner=${library[$target]:-$layer}
        [[ "$owner" == "$layer" ]] || owner=${library[$target]}
        for dep in $(grep -oE '\bzindra_[a-z_]+\b' <<<"$args" | sed 1d); do
            [[ -n "${library[$dep]+x}" ]] || continue
            may_use "$owner" "${library[$dep]}" ||
                fail "$file links $target to $dep ($owner -> ${library[$dep]})"
        done
    done < <(grep -oE '(zindra_library|target_link_libraries)[[:space:]]*\([^)]*\)' <<<"$text")
}

for layer in "${!allowed[@]}"; do
    [[ -d "$layer" ]] || continue
    check_includes "$layer" "$layer"
    check_links "$layer" "$layer"
done
for dir in "${!tests[@]}"; do
    [[ -d "$dir" ]] || continue
    check_includes "$dir" "${tests[$dir]}" support
done

if ((failures > 0)); then
    echo "$failures upward dependencies; see scripts/check-layers.sh for the layers" >&2
    exit 1
fi
echo "layers: every include and link points down"
