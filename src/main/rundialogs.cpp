// The run modes' dialogs: the table of which initialiser fills which slot
// of the dialog table in which run modes, and the dialogs made on their
// window's shell when first needed, the message boxes at once.

#include "rundialogs.h"

#include "dlarray.h"
#include "dlcol.h"
#include "dldbdialogs.h"
#include "dledit.h"
#include "dlexpr.h"
#include "dlidx.h"
#include "dlmess.h"
#include "dlmtext.h"
#include "dlprinter.h"
#include "dlproc.h"
#include "dlsetio.h"
#include "dlsgj.h"
#include "dlstat.h"
#include "dltab.h"
#include "dluser.h"
#include "dlvar.h"
#include "dlxfer.h"
#include "fmtdialogs.h"
#include "gopix.h"
#include "mnform.h"
#include "startup.h"
#include "vxmain.h"
#include "vxutil.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

static constexpr unsigned MODE(int m) { return 1u << m; }
static constexpr unsigned EVERY_MODE = 0x7f;
static constexpr unsigned MODE_0 = MODE(RUN_INTERACTIVE);
static constexpr unsigned MODES_0_3 = MODE(0) | MODE(1) | MODE(2) | MODE(3);
static constexpr unsigned MODES_0_AND_3 = MODE(0) | MODE(3);

// In the order the slots are filled.
const StartupDialog startup_dialogs[] = {
    {DL_ERROR, dlmess_initialise_error_dialog, EVERY_MODE},
    {DL_WARNING, dlmess_initialise_warning_dialog, EVERY_MODE},
    {DL_CONFIRM, dlmess_initialise_confirm_dialog, EVERY_MODE},
    {DL_PROMPT, dlmess_initialise_prompt_dialog, EVERY_MODE},
    {DL_FILE, dlfile_initialise_file_dialog, MODE_0},
    {DL_FUNCTION, dlfunc_initialise_function_dialog, MODE_0},
    {DL_NAME, dlname_initialise_name_dialog, MODE_0},
    {DL_EXPRESSION, dlexpr_initialise_expression_dialog, MODE_0},
    {DL_CONDITION, dlexpr_initialise_condition_dialog, MODE_0},
    {DL_USER, dluser_initialise_user_dialog, MODE_0},
    {DL_SORT, dlsgj_initialise_sort_dialog, MODE_0},
    {DL_JOIN, dlsgj_initialise_join_dialog, MODE_0},
    {DL_GROUP, dlsgj_initialise_group_dialog, MODE_0},
    {DL_STATISTIC, dlstat_initialise_statistic_dialog, MODE_0},
    {DL_VARIABLE, dlvar_initialise_variable_dialog, MODE_0},
    {DL_TABLE, dltab_initialise_table_dialog, MODE_0},
    {DL_COLUMN, dlcol_initialise_column_dialog, MODE_0},
    {DL_INDEX, dlidx_initialise_index_dialog, MODE_0},
    {DL_PRIVILEGE, dluser_initialise_privilege_dialog, MODE_0},
    {DL_TRANSFER, dlxfer_initialise_transfer_dialog, MODE_0},
    {DL_ARRAY, dlarray_initialise_array_dialog, MODE_0},
    {DL_ROW_EDIT, dledit_initialise_edit_dialog, MODE_0},
    {DL_LONG_TEXT, dlmtext_initialise_mtext_dialog, MODE_0},
    {DL_DATABASE_LIST, dldblst_initialise_database_list_dialog, MODE_0},
    {DL_PASSWORD, dlpwd_initialise_password_dialog, MODE_0},
    {DL_DATABASE_CONFIG, dldbconf_initialise_database_config_dialog, MODE_0},
    {DL_VIEW_OPTIONS, dlvopt_initialise_view_options_dialog, MODE_0},
    {DL_SET_TABLES, dltlist_initialise_set_tables_dialog, MODE_0},
    {DL_TARGET, dltarget_initialise_target_dialog, MODE_0},
    {DL_DOZ, dltql_initialise_doz_dialog, MODE_0},
    {DL_PROCEDURE, dlproc_initialise_procedure_dialog, MODE_0},
    {DL_LONG_TEXT_PROMPT, dlmess_initialise_ltp_dialog, MODES_0_3},
    {DL_AXIS, dlaxis_initialise_axis_dialog, MODES_0_AND_3},
    {DL_TITLE, dltitle_initialise_title_dialog, MODES_0_AND_3},
    {DL_GRAPH_FORMAT, dlgrph_initialise_grph_dialog, MODES_0_AND_3},
    {DL_OVERLAY, dlovly_initialise_ovly_dialog, MODES_0_AND_3},
    {DL_FONTS, dlfonts_initialise_fonts_dialog, MODES_0_AND_3},
    {DL_LAYOUT, dllay_initialise_layout_dialog, MODES_0_AND_3},
    {DL_MISCELLANEOUS, dlgmisc_initialise_gmisc_dialog, MODES_0_AND_3},
    {DL_MULTIPLE_Y, dlmultiy_initialise_multiy_dialog, MODES_0_AND_3},
    {DL_GRAPH_FORMAT_FILE, dlsetio_initialise_graphio_dialog, MODES_0_AND_3},
    {DL_PRINTER, dlprinter_initialise_printer_dialog, MODES_0_AND_3},
    {DL_SCALE_OFFSET, dlscoff_initialise_scoff_dialog, MODES_0_AND_3},
    {DL_LEGEND_TEXT, dllgtxt_initialise_legend_text_dialog, MODES_0_AND_3},
    {DL_LEGEND, dlleg_initialise_legend_dialog, MODES_0_AND_3},
    {DL_GRAPH_OPTIONS, dlgopt_initialise_gopt_dialog, MODES_0_AND_3},
    {DL_COLOUR_BAR, dlcbar_initialise_colour_bar_dialog, MODES_0_AND_3},
    {DL_COLOUR_MAP_FILE, dlsetio_initialise_colourmapio_dialog, MODES_0_AND_3},
    {DL_COLOUR_MAP_EDITOR, dlcme_initialise_cme_dialog, MODES_0_AND_3},
    {DL_HARDCOPY_FILE, dlsetio_initialise_hcio_dialog, MODES_0_AND_3},
    {DL_THRESHOLDS, dlthresh_initialise_thresh_dialog, MODES_0_AND_3},
    {DL_ANNOTATION, dlannot_initialise_annot_dialog, MODES_0_AND_3},
    {DL_TEXT, dltstyle_initialise_text_dialog, MODES_0_AND_3},
    {DL_ARROW, dlarrow_initialise_arrow_dialog, MODES_0_AND_3},
    {DL_POSITION, dlposn_initialise_position_dialog, MODES_0_AND_3},
    {DL_MARKER_VALUES, dlmkval_initialise_mkval_dialog, MODES_0_3},
    {DL_ZOOM, dlzoom_initialise_zoom_dialog, MODES_0_3},
};
const int startup_dialog_count = static_cast<int>(sizeof startup_dialogs / sizeof startup_dialogs[0]);

void initialise_dialogs()
{
    dlmain_dialog_init(toplevel, &adata);
    // The miscellaneous dialog's tick scales take their top when made.
    init_max_tick_pixels(adata.maxTickPixel);
    for (const StartupDialog &d : startup_dialogs)
        if (d.run_modes & MODE(adata.runMode))
            d.initialise(&dlmain_dialogs[d.id]);
}

// Leaves a dialog whose initialiser ran to be made on `parent` when it is
// first shown, filled or read: the windows come up without waiting for the
// widgets of dialogs the user may never open.
static void create_dialog(int id, Widget parent, DlMakeProc made = nullptr)
{
    DialogRecord *rec = &dlmain_dialogs[id];
    if (rec->create != static_cast<DlCreateProc>(dlmain_std_unsupported))
        dlmain_make_when_needed(rec, parent, made);
}

// The function picker reads its functions file once it is made.
static void fill_function_picker(DialogRecord *functions)
{
    const char *env = getenv("VX_FUNCSFILE");
    std::string path = env ? env : std::string(adata.install_dir) + "/etc/funcs.txt";
    // The picker reads a whole value record: the path and no name.
    FuncValue value{};
    safe_strcpy(value.path, path.c_str(), sizeof value.path);
    functions->setval(functions, &value);
}

// A dialog the Format pane fills from the selected graph: made after a
// selection, it shows that graph as it would had it been made before.
static bool is_format_dialog(int id)
{
    return std::find(std::begin(MNFORM_REFILL_ORDER), std::end(MNFORM_REFILL_ORDER), id) !=
           std::end(MNFORM_REFILL_ORDER);
}

static void create_dialogs_in_order()
{
    int mode = adata.runMode;
    if (mode == RUN_INTERACTIVE) {
        create_dialog(DL_FILE, toplevel);
        create_dialog(DL_FUNCTION, toplevel, fill_function_picker);
        for (int id : {DL_NAME, DL_EXPRESSION, DL_CONDITION, DL_USER, DL_SORT, DL_JOIN, DL_GROUP, DL_STATISTIC,
                       DL_VARIABLE, DL_TABLE, DL_COLUMN, DL_INDEX, DL_PRIVILEGE, DL_TRANSFER, DL_ARRAY, DL_ROW_EDIT,
                       DL_LONG_TEXT, DL_DATABASE_LIST, DL_PASSWORD, DL_DATABASE_CONFIG, DL_VIEW_OPTIONS, DL_SET_TABLES,
                       DL_TARGET, DL_DOZ, DL_PROCEDURE})
            create_dialog(id, toplevel);
    }
    if (mode == RUN_INTERACTIVE)
        create_dialog(DL_LONG_TEXT_PROMPT, toplevel);
    else if (mode == RUN_TSL || mode == RUN_TSL_EDIT)
        create_dialog(DL_LONG_TEXT_PROMPT, displevel);
    if (mode == RUN_INTERACTIVE || mode == RUN_TSL_EDIT)
        for (int id : {DL_AXIS, DL_TITLE, DL_GRAPH_FORMAT, DL_OVERLAY, DL_FONTS, DL_LAYOUT, DL_MISCELLANEOUS,
                       DL_MULTIPLE_Y, DL_GRAPH_FORMAT_FILE, DL_PRINTER, DL_SCALE_OFFSET, DL_LEGEND_TEXT, DL_LEGEND,
                       DL_THRESHOLDS, DL_GRAPH_OPTIONS, DL_COLOUR_BAR, DL_COLOUR_MAP_FILE, DL_COLOUR_MAP_EDITOR,
                       DL_HARDCOPY_FILE, DL_ANNOTATION, DL_TEXT, DL_POSITION, DL_ARROW})
            create_dialog(id, displevel, is_format_dialog(id) ? mnform_fill_made : nullptr);
    if (mode >= RUN_INTERACTIVE && mode <= RUN_TSL_EDIT)
        for (int id : {DL_MARKER_VALUES, DL_ZOOM})
            create_dialog(id, displevel);
}

void create_dialogs_pre_realize()
{
    dlmess_dialog_manage_error(&dlmain_dialogs[DL_ERROR]);
    dialog_manage_warning(&dlmain_dialogs[DL_WARNING]);
    dlmess_dialog_manage_confirm(&dlmain_dialogs[DL_CONFIRM]);
    dlmess_dialog_manage_prompt(&dlmain_dialogs[DL_PROMPT]);
    create_dialogs_in_order();
}

// The formatting dialogs' style pictures, drawn by the installed X11
// driver on the realised display window's background (before realize the
// shell's background is still the toolkit's white, and white strokes on
// it vanish); the palette boxes are set up on them, each made when first
// shown.
void create_dialogs_post_realize()
{
    gopix_go_initialise_pixmaps(displevel, nullptr);
    if (MODES_0_AND_3 & MODE(adata.runMode))
        dlbox_create_graph_boxes(displevel);
}
