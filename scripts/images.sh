#!/bin/bash
# Regenerates the pictures under docs/images/ from the running program: the
# demo under a private Xvfb, its screen saved by ImageMagick's import and cut
# to the program's windows; then a query result in the table view and as a
# graph, the style pictures of the graph formatting dialogs, and each chart
# kind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VX_DEMO_BUILD:-$root/build}"
# The demo opens DEMO itself; as its owner BRASK the query window shows
# the database's tables on the workspace.
rm -f "$build/workspace.png"
env -u DISPLAY VX_DEMO_QUERY_SHOT="$build/workspace.png" "$root/scripts/demo.sh" -user BRASK -password BRASK
mkdir -p "$root/docs/images"
convert "$build/demo.png" -trim +repage "$root/docs/images/start.png"
echo "images: $root/docs/images/start.png"
convert "$build/workspace.png" +repage "$root/docs/images/workspace.png"
echo "images: $root/docs/images/workspace.png"

rel="${VX_TEST_BUILD_REL:-$root/build-rel}"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$rel" "${launcher[@]}" -DVX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release -DVX_WERROR=ON >/dev/null
cmake --build "$rel" -j"$(nproc)"

# The pictures saved by the tests that check them, a test a row: its name,
# then what it writes under docs/images (a pattern for a set).
pictures=(
    # A query result in the table view and as a line graph: the display
    # window as start-up builds it, with the installed interpreter and the
    # demo database; a graph with titles, a note, axis titles and an
    # arrowed text, replayed from a procedure by the installed program; and
    # the expression editor with its function picker over the query
    # window's canvas.
    "display_demo_inst_x table.png"
    "display_graph_inst_x graph.png"
    "grobj_texts_demo_inst_x annotations.png"
    "grobj_picture_demo_inst overlays.png"
    "grobj_pixmaps_x styles.png"
    "objdialogs_road_inst_x expression-editor.png"
    "objdialogs_tabroad_inst_x table-editor.png"
    "objdialogs_schemaroad_inst_x privilege-editor.png"
    "objdialogs_statroad_inst_x statistic-editor.png"
    "menu_format_inst_x graph-format.png"
    "display_print_inst_x printed.png"
    "display_zoom_inst_x zoomed.png"
    # The transfer dialog with its status line after an unload.
    "objdialogs_xferroad_inst_x transfer.png"
    # Both data-point markers on a year's revenue.
    "display_marks_inst_x markers.png"
    # A display-server client's two graphs in the -tsledit window.
    "dserver_doz_inst_x dserver.png"
    # The chart kinds' gallery, one picture a kind.
    "display_kinds_inst_x kinds/*.png"
    # The graph formatting dialogs.
    "fmtdialogs_road_inst_x dialogs/format.png"
    # The overlay, legend and thresholds dialogs.
    "fmtdialogs_bands_road_inst_x dialogs/overlays.png dialogs/legend.png dialogs/legend-text.png dialogs/thresholds.png"
    # The print settings dialog over the display window.
    "menu_setio_road_inst_x print-settings.png"
    # The fonts, miscellaneous and layout dialogs.
    "fmtdialogs_fontlayroad_inst_x dialogs/fonts.png dialogs/misc.png dialogs/layout.png"
    # The graph options dialog.
    "fmtdialogs_options_road_inst_x dialogs/options.png"
    # The annotation dialog with its text style dialog.
    "fmtdialogs_annot_inst_x dialogs/annotation.png"
    # The arrows dialog beside a graph with two arrows.
    "fmtdialogs_arrow_inst_x dialogs/arrows.png"
    # The axes and titles dialogs.
    "fmtdialogs_axistitle_road_inst_x dialogs/axes.png dialogs/titles.png"
    # The marker values dialog over a graph with both markers.
    "fmtdialogs_mkval_demo_inst_x dialogs/markers.png"
    # The zoom and pan dialog beside a graph zoomed to typed limits.
    "fmtdialogs_zoom_inst_x dialogs/zoom.png"
    # The multiple y axes and colour bar dialogs.
    "fmtdialogs_multiy_x dialogs/multiy.png dialogs/cbar.png"
    # The colour-map editor with a run selected.
    "fmtdialogs_cme_x dialogs/cme.png"
    # The row editor on SPECTRA with the array viewer; a badge's photo
    # in its class's viewer beside the row editor.
    "objdialogs_rowroad_inst_x row-editor.png blob-viewer.png"
)
# The tests in one run (the optimised test build), then what they wrote.
tests=()
for row in "${pictures[@]}"; do
    tests+=("${row%% *}")
done
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R "^($(IFS='|'; echo "${tests[*]}"))\$" --output-on-failure)
for row in "${pictures[@]}"; do
    read -r -a written <<<"${row#* }"
    for pattern in "${written[@]}"; do
        for f in "$root"/docs/images/$pattern; do
            echo "images: $f"
        done
    done
done
