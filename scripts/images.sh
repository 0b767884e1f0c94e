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

# A query result in the table view and as a line graph: the display window
# as start-up builds it, with the installed interpreter and the demo
# database; a graph with titles, a note, axis titles and an arrowed text,
# replayed from a procedure by the installed program; and the expression
# editor with its function picker over the query window's canvas.  Saved
# by the tests that check them (in the optimised test build).
rel="${VX_TEST_BUILD_REL:-$root/build-rel}"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$rel" "${launcher[@]}" -DVX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$rel" -j"$(nproc)"
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^(display_demo|display_graph_x|grobj_texts_demo|grobj_pixmaps_x|display_kinds_x|objdialogs_road_x|objdialogs_tabroad_x|objdialogs_schemaroad_x|objdialogs_statroad_x|grobj_picture_demo|menu_format_x|display_print_x|display_zoom_x)$' --output-on-failure)
echo "images: $root/docs/images/table.png"
echo "images: $root/docs/images/graph.png"
echo "images: $root/docs/images/annotations.png"
echo "images: $root/docs/images/overlays.png"
echo "images: $root/docs/images/styles.png"
echo "images: $root/docs/images/expression-editor.png"
echo "images: $root/docs/images/table-editor.png"
echo "images: $root/docs/images/privilege-editor.png"
echo "images: $root/docs/images/statistic-editor.png"
echo "images: $root/docs/images/graph-format.png"
echo "images: $root/docs/images/printed.png"
echo "images: $root/docs/images/zoomed.png"
# The transfer dialog with its status line after an unload (saved by
# objdialogs_xferroad_x).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^objdialogs_xferroad_x$' --output-on-failure)
echo "images: $root/docs/images/transfer.png"
# Both data-point markers on a year's revenue (saved by display_marks_x).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^display_marks_x$' --output-on-failure)
echo "images: $root/docs/images/markers.png"
# A display-server client's two graphs in the -tsledit window (saved by
# dserver_doz_x).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^dserver_doz_x$' --output-on-failure)
echo "images: $root/docs/images/dserver.png"
# The chart kinds' gallery, one picture a kind (saved by display_kinds_x).
for f in "$root"/docs/images/kinds/*.png; do
    echo "images: $f"
done
# The graph formatting dialogs (saved by fmtdialogs_road_x into
# docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_road_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/format.png"
# The overlay, legend and thresholds dialogs (saved by fmtdialogs_bands_road_x
# into docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_bands_road_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/overlays.png"
echo "images: $root/docs/images/dialogs/legend.png"
echo "images: $root/docs/images/dialogs/legend-text.png"
echo "images: $root/docs/images/dialogs/thresholds.png"
# The print settings dialog over the display window (saved by
# menu_setio_road_x).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^menu_setio_road_x$' --output-on-failure)
echo "images: $root/docs/images/print-settings.png"
# The fonts, miscellaneous and layout dialogs (saved by
# fmtdialogs_fontlayroad_x into docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_fontlayroad_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/fonts.png"
echo "images: $root/docs/images/dialogs/misc.png"
echo "images: $root/docs/images/dialogs/layout.png"
# The graph options dialog (saved by fmtdialogs_options_road_x).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_options_road_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/options.png"
# The annotation dialog with its text style dialog (saved by
# fmtdialogs_annot_x into docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_annot_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/annotation.png"
# The arrows dialog beside a graph with two arrows (saved by
# fmtdialogs_arrow_x into docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_arrow_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/arrows.png"
# The axes and titles dialogs (saved by fmtdialogs_axistitle_road_x into
# docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_axistitle_road_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/axes.png $root/docs/images/dialogs/titles.png"
# The marker values dialog over a graph with both markers (saved by
# fmtdialogs_mkval_demo_x into docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_mkval_demo_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/markers.png"
# The zoom and pan dialog beside a graph zoomed to typed limits (saved by
# fmtdialogs_zoom_x into docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_zoom_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/zoom.png"
# The multiple y axes and colour bar dialogs (saved by fmtdialogs_multiy_x
# into docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_multiy_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/multiy.png"
echo "images: $root/docs/images/dialogs/cbar.png"
# The colour-map editor with a run selected (saved by fmtdialogs_cme_x into
# docs/images/dialogs).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^fmtdialogs_cme_x$' --output-on-failure)
echo "images: $root/docs/images/dialogs/cme.png"
# The row editor on SPECTRA with the array viewer (saved by
# objdialogs_rowroad_x).
(cd "$rel" && VX_IMAGE_DIR="$root/docs/images" ctest -R '^objdialogs_rowroad_x$' --output-on-failure)
echo "images: $root/docs/images/row-editor.png"
