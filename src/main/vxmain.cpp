// main(): options and resources, identity, fonts, catalogue, main loop.

#include "vxmain.h"

#include "cmdwords.h"
#include "mainmsgs.h"
#include "startup.h"
#include "vxcat.h"
#include "vxutil.h"

#include <Xm/Xm.h>
#include <X11/StringDefs.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <span>
#include <string_view>
#include <vector>
#include <unistd.h>

// The application shell that XtInitialize returns; set_other_fonts takes its display to build font
// sets, so it must be set before that runs.
Widget toplevel = nullptr;
// Filled by XtGetApplicationResources from the resources table after being zeroed, then adjusted
// by range checks, identity resolution and font sets.
AppData adata;
// True only when the run mode is interactive and standard output is a terminal.
bool is_tty = false;

// Zero means no idle timeout is pending; on_idle_timeout clears it before exiting so that no fired
// timer is ever removed.
static XtIntervalId idle_timer = 0;

// ---- option and resource tables ------------------------------------------

XrmOptionDescRec options[] = {
    {const_cast<char *>("-server"), const_cast<char *>(".server"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-host"), const_cast<char *>(".server"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-user"), const_cast<char *>(".user"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-database"), const_cast<char *>(".database"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-password"), const_cast<char *>(".password"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-passwordfile"), const_cast<char *>(".passwordfile"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-timeout"), const_cast<char *>(".timeout"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-procedure"), const_cast<char *>(".procedure"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-buffersize"), const_cast<char *>(".queryBufferSize"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-tsl"), const_cast<char *>(".runMode"), XrmoptionNoArg, const_cast<char *>("2")},
    {const_cast<char *>("-tsledit"), const_cast<char *>(".runMode"), XrmoptionNoArg, const_cast<char *>("3")},
    {const_cast<char *>("-tslnomenu"), const_cast<char *>(".runMode"), XrmoptionNoArg, const_cast<char *>("5")},
    {const_cast<char *>("-tslnowin"), const_cast<char *>(".runMode"), XrmoptionNoArg, const_cast<char *>("6")},
    {const_cast<char *>("-debug"), const_cast<char *>(".debugMode"), XrmoptionNoArg, const_cast<char *>("True")},
    {const_cast<char *>("-help"), const_cast<char *>(".runMode"), XrmoptionNoArg, const_cast<char *>("-1")},
    {const_cast<char *>("-shared"), const_cast<char *>(".databaseMode"), XrmoptionNoArg, const_cast<char *>("0")},
    {const_cast<char *>("-exclusive"), const_cast<char *>(".databaseMode"), XrmoptionNoArg, const_cast<char *>("1")},
    {const_cast<char *>("-noresize"), const_cast<char *>(".noResize"), XrmoptionNoArg, const_cast<char *>("1")},
    {const_cast<char *>("-nomap"), const_cast<char *>(".nomap"), XrmoptionNoArg, const_cast<char *>("1")},
    {const_cast<char *>("-displayname"), const_cast<char *>(".displayName"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-displayid"), const_cast<char *>(".displayId"), XrmoptionSepArg, nullptr},
    {const_cast<char *>("-forced"), const_cast<char *>(".databaseMode"), XrmoptionNoArg, const_cast<char *>("2")},
    {const_cast<char *>("-version"), const_cast<char *>(".version"), XrmoptionNoArg, const_cast<char *>("True")},
    {const_cast<char *>("-nochangepass"), const_cast<char *>(".nochangepass"), XrmoptionNoArg,
     const_cast<char *>("True")},
};
const int options_count = static_cast<int>(XtNumber(options));

// Turns a textual default into the XtPointer that XtResource wants; the toolkit converts it from
// XtRString to the field's type.
static XtPointer def(const char *value) { return reinterpret_cast<XtPointer>(const_cast<char *>(value)); }
// Lets RES_STR and the font resources without a default pass nullptr, so those fields stay null
// unless a resource sets them.
static XtPointer def(std::nullptr_t) { return nullptr; }

// Size and offset come from the named AppData field, so each entry writes straight into its own
// member of adata; every default is given as a string.
#define RES(name, cls, type, field, dtype, dval)                                                                \
    {const_cast<char *>(name), const_cast<char *>(cls), const_cast<char *>(type), sizeof(AppData::field),       \
     static_cast<Cardinal>(offsetof(AppData, field)), const_cast<char *>(dtype), def(dval)}
#define RES_FONT(name, field, dval) RES(name, XmCFontList, XmRFontList, field, XtRString, dval)
#define RES_STR(name, cls, field) RES(name, cls, XtRString, field, XtRString, nullptr)
#define RES_INT(name, field, dval) RES(name, "Integer", XtRInt, field, XtRString, dval)
#define RES_BOOL(name, field, dval) RES(name, XtCBoolean, XtRBoolean, field, XtRString, dval)

// The order here has no effect on parsing, but the count is pinned by the static_assert below.
XtResource resources[] = {
    RES_FONT("titleFont", titleFont, "variable"),
    RES_FONT("labelFont", labelFont, "variable"),
    RES_FONT("dataFont", dataFont, "fixed"),
    RES_FONT("buttonFont", buttonFont, "variable"),
    RES_FONT("textFont", textFont, "fixed"),
    RES_FONT("detailFont", detailFont, "fixed"),
    RES_FONT("menuFont", menuFont, "variable"),
    RES_FONT("userFont", userFont, nullptr),
    RES_FONT("systemFont", systemFont, nullptr),
    RES_STR("titleFontset", "Command", titleFontset),
    RES_STR("labelFontset", "fontset", labelFontset),
    RES_STR("dataFontset", "fontset", dataFontset),
    RES_STR("buttonFontset", "fontset", buttonFontset),
    RES_STR("textFontset", "fontset", textFontset),
    RES_STR("detailFontset", "fontset", detailFontset),
    RES_STR("menuFontset", "fontset", menuFontset),
    RES_STR("dateOutputFormat", "dateFormat", dateOutputFormat),
    RES_STR("dateInputFormat", "dateFormat", dateInputFormat),
    RES_STR("timeOutputFormat", "Format", timeOutputFormat),
    RES_STR("complexOutputFormat", "Format", complexOutputFormat),
    RES_STR("plainPrintCommand", "Command", plainPrintCommand),
    RES_STR("psPrintCommand", "Command", psPrintCommand),
    RES_STR("graphPrintCommand", "Command", graphPrintCommand),
    RES_STR("graphPlotCommand", "Command", graphPlotCommand),
    RES_STR("graphPclCommand", "Command", graphPclCommand),
    RES_STR("userToolCommand", "Command", userToolCommand),
    RES_STR("pelxConfigFile", "File", pelxConfigFile),
    RES_STR("userToolIcon", "Icon", userToolIcon),
    RES_STR("userMenuDefinition1", "MenuDefinition", userMenuDefinition1),
    RES_STR("userMenuDefinition2", "MenuDefinition", userMenuDefinition2),
    RES_STR("userMenuDefinition3", "MenuDefinition", userMenuDefinition3),
    RES_STR("userMenuDefinition4", "MenuDefinition", userMenuDefinition4),
    RES_STR("server", "Server", server),
    RES_STR("user", "User", user),
    RES_STR("database", "Database", database),
    RES_STR("password", "Password", password),
    RES_STR("passwordfile", "Passwordfile", passwordfile),
    RES_STR("procedure", "Procedure", procedure),
    RES_STR("displayName", "DisplayName", displayName),
    RES_STR("displayId", "DisplayId", displayId),
    RES_STR("class", "Class", className),
    RES_INT("singleClickInterval", singleClickInterval, "200"),
    RES_INT("doubleClickInterval", doubleClickInterval, "300"),
    RES_INT("tableXGap", tableXGap, "40"),
    RES_INT("tableYGap", tableYGap, "60"),
    RES_INT("tableXExtra", tableXExtra, "100"),
    RES_INT("displayBufferSize", displayBufferSize, "100"),
    RES_INT("displayCheckStopLines", displayCheckStopLines, "0"),
    RES_INT("printerPageLength", printerPageLength, "60"),
    RES_INT("printerPageWidth", printerPageWidth, "78"),
    RES_INT("useEditorThreshold", useEditorThreshold, "60"),
    RES_INT("percentagePan", percentagePan, "100"),
    RES_INT("julianStartDay", julianStartDay, "0"),
    RES_INT("timeout", timeout, "-1"),
    RES_INT("queryBufferSize", queryBufferSize, "200000"),
    RES_INT("runMode", runMode, "0"),
    RES_INT("databaseMode", databaseMode, "0"),
    RES_INT("noResize", noResize, "0"),
    RES_INT("nomap", nomap, "0"),
    RES_INT("maxTickPixel", maxTickPixel, "20"),
    RES_BOOL("useVueFonts", useVueFonts, "False"),
    RES_BOOL("initialShowTableInfo", initialShowTableInfo, "False"),
    RES_BOOL("initialShowSystemTables", initialShowSystemTables, "False"),
    RES_BOOL("initialShowIndexInfo", initialShowIndexInfo, "False"),
    RES_BOOL("usePrivateColourmap", usePrivateColourmap, "False"),
    RES_BOOL("relaxedConfirmation", relaxedConfirmation, "False"),
    RES_BOOL("printArraysInColumns", printArraysInColumns, "False"),
    RES_BOOL("skipTextEvalErrors", skipTextEvalErrors, "False"),
    RES_BOOL("resourcesLoaded", resourcesLoaded, "False"),
    RES_BOOL("disableWMClose", disableWMClose, "False"),
    RES_BOOL("qualifyColumnNames", qualifyColumnNames, "False"),
    RES_BOOL("disableTooltips", disableTooltips, "False"),
    RES_BOOL("debugMode", debugMode, "False"),
    RES_BOOL("version", version, "False"),
    RES_BOOL("nochangepass", nochangepass, "False"),
    RES_BOOL("initialShowSampleData", initialShowSampleData, "True"),
    RES_BOOL("warpOnToolDrag", warpOnToolDrag, "True"),
    RES_BOOL("initialValidateQuery", initialValidateQuery, "True"),
    RES_BOOL("autoUpgradeColourmap", autoUpgradeColourmap, "True"),
    RES_BOOL("allowColourmap", allowColourmap, "True"),
    RES("tableColor", XtCColor, XtRPixel, tableColor, XtRString, "Black"),
    RES("graphBackgroundColor", XtCColor, XtRPixel, graphBackgroundColor, XtRString, "Black"),
    RES("xferCheckStopInterval", "XferCheckStopInterval", XtRFloat, xferCheckStopInterval, XtRString, "1.0"),
};
const int resources_count = static_cast<int>(XtNumber(resources));
// These counts must change with the tables; early_request's table is sized for 24 options plus the
// toolkit's own.
static_assert(XtNumber(resources) == 83, "the program reads 83 application resources");
static_assert(XtNumber(options) == 24, "the program takes 24 options");

// ---- usage and version ---------------------------------------------------

// Printed before any catalogue can be open, so these texts live here.
static const char *const usage_lines[] = {
    "Vostrelane understands all standard X arguments.\n",
    "The following options are also available:\n\n",
    "    -server     The DOZ database server.\n",
    "    -user       The Orvanta database user name.\n",
    "    -database   The database to open at start-up.\n",
    "    -shared     Open the database for shared use.\n",
    "    -exclusive  Open the database for exclusive use.\n",
    "    -forced     Force the database open.\n",
    "    -buffersize The size of the query result buffer in bytes.\n",
    "    -procedure  Run this procedure at start-up.\n",
    "                A database must also be specified.\n",
    "    -tsl        Run as a TSL display server.\n",
    "    -tsledit    Run as a TSL display server whose graphs can\n",
    "                be editted.\n",
    "    -tslnomenu  Run as a TSL display server without menus.\n",
    "    -tslnowin   Run as a TSL display server that draws into\n",
    "                its client's window.\n",
    "    -debug      Print the queries and messages for debugging.\n",
    "    -password   Orvanta database password (other local users may\n",
    "                see it while it is read: -passwordfile is private).\n",
    "    -passwordfile Read the database password from this file.\n",
    "    -timeout    Set the Vostrelane idle timeout in minutes.\n",
    "    -nochangepass Do not offer to change an expired password.\n",
    "    -help       Displays this text.\n",
};

// Writes to stderr; with error set, a usage-error heading comes before the option list.
void show_usage(bool error)
{
    if (error)
        fputs("Vostrelane: usage error\n\n", stderr);
    for (const char *line : usage_lines)
        fputs(line, stderr);
}

// Only the first letter of the state field matters; unknown letters give "Invalid state" rather
// than failing.
const char *get_state(char letter)
{
    switch (letter) {
    case 'A': case 'a': return "Development testing";
    case 'B': case 'b': return "Functional testing";
    case 'D': case 'd': return "Development";
    case 'R': case 'r': return "Released product";
    default: return "Invalid state";
    }
}

// Tries the form with a branch first, then the form without one. For vx_build_ident, the
// upper-cased copy "VX_R5.3.6.0.1:..." fails the first form because no second underscore follows
// the branch. The second form reads product VX, state R, 5, 3, 6 and checkpoint "0.1", giving "VX
// Version 5.3 Patch 6 (Checkpoint: 0.1, State: Released product)".
std::string get_version(const char *ident)
{
    char copy[256];
    safe_strcpy(copy, ident, sizeof copy - 1);
    // Upper-cased in place, so the lower-case letters in the scan sets and in get_state never
    // match here.
    strupper(copy, copy);
    char product[256], branch[256], state[256], checkpoint[256];
    int major, minor, patch;
    char out[1200];
    // Each %255 field fits its 256-byte buffer; the state scan set can take several letters, but
    // only the first is reported.
    if (sscanf(copy, "%255[^_]_%255[^_]_%255[DABRdabr]%d.%d.%d.%255[^:]", product, branch, state, &major, &minor,
               &patch, checkpoint) == 7) {
        snprintf(out, sizeof out, "%s (%s branch) Version %d.%d Patch %d (Checkpoint: %s, State: %s)", product,
                 branch, major, minor, patch, checkpoint, get_state(state[0]));
    } else if (sscanf(copy, "%255[^_]_%255[DABRdabr]%d.%d.%d.%255[^:]", product, state, &major, &minor, &patch,
                      checkpoint) == 6) {
        snprintf(out, sizeof out, "%s Version %d.%d Patch %d (Checkpoint: %s, State: %s)", product, major, minor,
                 patch, checkpoint, get_state(state[0]));
    } else {
        // The message quotes the caller's text, not the upper-cased copy.
        snprintf(out, sizeof out, "Cannot parse version string '%s'", ident);
    }
    return out;
}

const char vx_build_ident[] = "vx_r5.3.6.0.1:cset.001111:22:33";

// Prints the banner, the build details and the parsed identifier, all to stderr.
static void print_version()
{
    fputs("Vostrelane for ", stderr);
    fputs("Orvanta 5.3\n", stderr);
    fputs("Copyright the Vostrelane developers. All rights reserved.\n", stderr);
    fprintf(stderr, "\nCompiled on: %s\n         by: %s\n         on: %s\n", VX_BUILD_DATE, VX_BUILD_USER,
            VX_BUILD_HOST);
    fprintf(stderr, "%s\n", get_version(vx_build_ident).c_str());
}

// ---- requests answered before the display -------------------------------

int early_request(int argc, char **argv)
{
    // The toolkit's own options that take a value: their values are
    // passed over, so "-title -help" names a title.
    static XrmOptionDescRec table[24 + 20];
    // The merged table is built on the first call only; later calls reuse it.
    static int count = 0;
    if (count == 0) {
        for (int i = 0; i < options_count; i++)
            table[count++] = options[i];
        // These 19 toolkit options are marked SkipArg so that their value words are stepped over
        // and never read as this program's options.
        static const char *const with_value[] = {"-bd", "-bordercolor", "-bg", "-background", "-bw",
                                                 "-borderwidth", "-display", "-fg", "-foreground", "-fn",
                                                 "-font", "-geometry", "-name", "-selectionTimeout", "-title",
                                                 "-xnllanguage", "-xrm", "-xtsessionID", "-class"};
        for (const char *o : with_value)
            table[count++] = {const_cast<char *>(o), nullptr, XrmoptionSkipArg, nullptr};
    }
    // 24 options plus 19 skipped names must fit the 44 slots.
    static_assert(XtNumber(options) + 19 <= XtNumber(table));
    // XrmParseCommand removes the words it matches and lowers the count, so it works on a
    // null-terminated copy and the caller's argv stays whole.
    std::vector<char *> copy(argv, argv + argc);
    copy.push_back(nullptr);
    int n = argc;
    XrmInitialize();
    XrmDatabase db = nullptr;
    XrmParseCommand(&db, table, count, "vostrelane", &n, copy.data());
    // No recognised option means no database, so there is no request.
    if (!db)
        return 0;
    int request = 0;
    char *type = nullptr;
    XrmValue value;
    // -version wins over -help. Because a later option overrides an earlier one for the same
    // resource, "-help -tsl" leaves runMode at "2" and asks for nothing.
    if (XrmGetResource(db, "vostrelane.version", "Vostrelane.Version", &type, &value) && value.addr)
        request = 1;
    else if (XrmGetResource(db, "vostrelane.runMode", "Vostrelane.RunMode", &type, &value) && value.addr &&
             strcmp(value.addr, "-1") == 0)
        request = 2;
    XrmDestroyDatabase(db);
    return request;
}

// ---- ranges of the numeric resources -------------------------------------

// Where the resource itself gives no bound, the bound is what the code
// built on it can hold: buffers it allocates, intervals it multiplies,
// pixels on a canvas of at most 32767.
const ResourceRange resource_ranges[] = {
    {"singleClickInterval", &AppData::singleClickInterval, 1, 60000, 200},
    {"doubleClickInterval", &AppData::doubleClickInterval, 1, 60000, 300},
    {"tableXGap", &AppData::tableXGap, 0, 10000, 40},
    {"tableYGap", &AppData::tableYGap, 0, 10000, 60},
    {"tableXExtra", &AppData::tableXExtra, 0, 10000, 100},
    {"displayBufferSize", &AppData::displayBufferSize, 1, 100000, 100},
    // Below 1: polled every window of rows.
    {"displayCheckStopLines", &AppData::displayCheckStopLines, INT_MIN, 1000000, 0},
    {"printerPageLength", &AppData::printerPageLength, 0, 100000, 60},
    {"printerPageWidth", &AppData::printerPageWidth, 1, 100000, 78},
    {"useEditorThreshold", &AppData::useEditorThreshold, 0, 100000, 60},
    {"percentagePan", &AppData::percentagePan, 1, 1000, 100},
    {"julianStartDay", &AppData::julianStartDay, -1000000, 1000000, 0},
    // Minutes; -1 arms no timer.
    {"timeout", &AppData::timeout, -1, 525600, -1},
    {"queryBufferSize", &AppData::queryBufferSize, 1024, 256 * 1024 * 1024, 200000},
    {"runMode", &AppData::runMode, 0, 6, 0},
    {"databaseMode", &AppData::databaseMode, 0, 2, 0},
    {"noResize", &AppData::noResize, 0, 1, 0},
    {"nomap", &AppData::nomap, 0, 1, 0},
    // 0 or below: the default length.
    {"maxTickPixel", &AppData::maxTickPixel, INT_MIN, 1000, 20},
};
const int resource_ranges_count = static_cast<int>(XtNumber(resource_ranges));

// Every integer outside its bounds is reset to its fallback and reported. For example, a timeout
// of -5 is recorded as ("timeout", "-5", "-1", "525600", "-1") and becomes -1.
std::vector<RangeFinding> check_resource_ranges(AppData &data)
{
    std::vector<RangeFinding> found;
    for (const ResourceRange &r : resource_ranges) {
        int &value = data.*r.field;
        if (value >= r.min && value <= r.max)
            continue;
        found.push_back({r.name, std::to_string(value), std::to_string(r.min), std::to_string(r.max),
                         std::to_string(r.fallback)});
        value = r.fallback;
    }
    // Seconds between looks at Stop during a transfer.
    const float interval = data.xferCheckStopInterval;
    // Written as a negated range test so that NaN also fails and is reset to 1 second.
    if (!(interval >= 0.01f && interval <= 3600.0f)) {
        char text[64];
        snprintf(text, sizeof text, "%g", static_cast<double>(interval));
        found.push_back({"xferCheckStopInterval", text, "0.01", "3600", "1"});
        data.xferCheckStopInterval = 1.0f;
    }
    return found;
}

// The text comes from the message catalogue, so the warning is only available once the catalogue
// is open.
std::string range_warning(const RangeFinding &f, nl_catd catd)
{
    return vx_msgf(catd, MAIN_RESOURCE_OUT_OF_RANGE, f.name.c_str(), f.value.c_str(), f.min.c_str(), f.max.c_str(),
                   f.fallback.c_str());
}

// ---- class name, locale, fonts -------------------------------------------

void get_class_name(int *argc, char **argv, char *class_buffer)
{
    // The default class, kept unless -class gives a name of at most 99 characters.
    strcpy(class_buffer, "Vostrelane");
    XrmInitialize();
    XrmDatabase db = nullptr;
    std::span<const XrmOptionDescRec> classopt = cmdwords_class_table();
    // Works on the real argc and argv, so the matched class words are removed before XtInitialize
    // sees the command line.
    XrmParseCommand(&db, const_cast<XrmOptionDescRec *>(classopt.data()), static_cast<int>(classopt.size()),
                    "vostrelane", argc, argv);
    if (!db)
        return;
    char *type = nullptr;
    XrmValue value;
    if (XrmGetResource(db, "vostrelane.class", "Vostrelane.Class", &type, &value) && value.addr &&
        strlen(value.addr) <= 99)
        strcpy(class_buffer, value.addr);
    XrmDestroyDatabase(db);
}

void initialise_nls_environment()
{
    // The C locale comes from the environment before the toolkit installs its default language
    // procedure, which sets the locale when the display opens.
    setlocale(LC_ALL, "");
    XtSetLanguageProc(nullptr, nullptr, nullptr);
}

// Registered after XtInitialize for the fontList resources: it loads a single font by name and
// wraps it in a font list under the default tag.
Boolean cvt_str_to_fontlist(Display *dpy, XrmValue *args, Cardinal *nargs, XrmValue *from, XrmValue *to,
                            XtPointer *)
{
    // Extra arguments only raise a warning; the conversion still goes ahead.
    if (*nargs != 0)
        XtWarningMsg(const_cast<char *>("wrongParameters"), const_cast<char *>("cvtStringToFontlist"),
                     const_cast<char *>("XtToolkitError"),
                     const_cast<char *>("String to Fontlist conversion does not want arguments!"), nullptr,
                     nullptr);
    (void)args;
    const char *name = static_cast<const char *>(static_cast<void *>(from->addr));
    XFontStruct *font = name ? XLoadQueryFont(dpy, name) : nullptr;
    // An unknown or missing name gives a conversion warning and False, so that resource is not
    // set.
    if (!font) {
        XtDisplayStringConversionWarning(dpy, const_cast<char *>(name ? name : ""), const_cast<char *>(XmRFontList));
        return False;
    }
    XmFontList list = XmFontListCreate(font, const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    if (to->addr) {
        // Following the Xt converter protocol, storage that is too small gets back the size it
        // needs and False.
        if (to->size < sizeof(XmFontList)) {
            to->size = sizeof(XmFontList);
            return False;
        }
        *reinterpret_cast<XmFontList *>(to->addr) = list;
    } else {
        // When the caller gives no storage, the result lives in one static, and each call
        // overwrites it.
        static XmFontList result;
        result = list;
        to->addr = reinterpret_cast<XPointer>(&result);
    }
    to->size = sizeof(XmFontList);
    return True;
}

// With useVueFonts, the user font replaces the data, text and detail fonts, and the system font
// replaces the title, label, button and menu fonts. Any role that has a fontset name then gets a
// font list built from that fontset instead.
void set_other_fonts()
{
    if (adata.useVueFonts) {
        if (adata.userFont)
            adata.dataFont = adata.textFont = adata.detailFont = adata.userFont;
        if (adata.systemFont)
            adata.titleFont = adata.labelFont = adata.buttonFont = adata.menuFont = adata.systemFont;
    }
    struct Role {
        const char *word;
        const char *tag;
        String *base_names;
        XmFontList *font;
    } roles[] = {
        {"title", "titleFontset", &adata.titleFontset, &adata.titleFont},
        {"label", "labelFontset", &adata.labelFontset, &adata.labelFont},
        {"data", "dataFontset", &adata.dataFontset, &adata.dataFont},
        {"button", "buttonFontset", &adata.buttonFontset, &adata.buttonFont},
        {"text", "textFontset", &adata.textFontset, &adata.textFont},
        {"detail", "detailFontset", &adata.detailFontset, &adata.detailFont},
        {"menu", "menuFontset", &adata.menuFontset, &adata.menuFont},
    };
    Display *dpy = XtDisplay(toplevel);
    for (auto &r : roles) {
        // Roles without a fontset name keep the font list from the resources or from the
        // useVueFonts step.
        if (!*r.base_names)
            continue;
        char **missing = nullptr;
        int nmissing = 0;
        char *def_string = nullptr;
        XFontSet fs = XCreateFontSet(dpy, *r.base_names, &missing, &nmissing, &def_string);
        // A fontset that cannot be created at all ends the program; fonts that are only partly
        // missing just give warnings below.
        if (!fs) {
            fprintf(stderr, "Error: cannot resolve %s fontset fonts\n", r.word);
            exit(1);
        }
        XmFontListEntry entry = XmFontListEntryCreate(const_cast<char *>(r.tag), XmFONT_IS_FONTSET, fs);
        XmFontList list = XmFontListAppendEntry(nullptr, entry);
        // The font lists the resources made are the toolkit's cached
        // conversions; only lists made here are ours to free.
        *r.font = list;
        // The entry is freed once it has been appended to the list.
        XmFontListEntryFree(&entry);
        if (nmissing > 0) {
            fprintf(stderr, "Warning: %d font(s) unresolved in %s fontset.\n", nmissing, r.word);
            // Missing fonts are listed from last to first.
            for (int i = nmissing - 1; i >= 0; i--)
                fprintf(stderr, "\t%s not found!\n", missing[i]);
        }
        if (missing)
            XFreeStringList(missing);
    }
}

// ---- identity -------------------------------------------------------------

Resolution resolve_identity(const char *server_res, const char *user_res, const char *password_res)
{
    // Each value comes from the resource first, then from the QYHOST or QYUSER environment
    // variable; otherwise the server stays empty.
    Resolution r;
    r.password_set = password_res != nullptr;
    if (password_res)
        r.password = password_res;
    const char *env;
    if (server_res)
        r.server = server_res;
    else if ((env = getenv("QYHOST")))
        r.server = env;
    // Only a user name from the resource is upper-cased; one from QYUSER is used as it is.
    if (user_res) {
        std::string u = user_res;
        strupper(u.data(), u.data());
        r.user = u;
    } else if ((env = getenv("QYUSER"))) {
        r.user = env;
    } else {
        // With neither a user resource nor QYUSER, both the user and the password take this value,
        // replacing any password that was given.
        r.user = "BRASK";
        r.password = "BRASK";
        r.password_set = true;
    }
    r.install_dir = vx_client_dir();
    return r;
}

// ---- main ----------------------------------------------------------------

static void on_idle_timeout(XtPointer, XtIntervalId *)
{
    // Cleared first so that arm_idle_timer never removes a timeout that has already fired.
    idle_timer = 0;
    on_timer_exit();
}

// Keeps at most one timeout pending by removing the old one first. For example, a timeout of 5
// minutes arms 5 × 60000 = 300000 ms.
void arm_idle_timer()
{
    // Below -1 arms nothing: the minutes would wrap into any interval.
    if (adata.timeout < 0)
        return;
    if (idle_timer)
        XtRemoveTimeOut(idle_timer);
    idle_timer = XtAddTimeOut(static_cast<unsigned long>(adata.timeout) * 60000ul, on_idle_timeout, nullptr);
}

// The words the program reads: a copy of its command line, whose own
// words lose the bytes of every password in them at once.  Every local
// user reads the command line in /proc/<pid>/cmdline, so the password
// must not stay there while the toolkit opens the display, nor while the
// program ends on a word it does not take ("--password PW" says the usage
// text).  A password is the value of "-password", a resource line of -xrm
// that gives the password resource a value in any spelling, whether or not
// the toolkit uses it (only that line's value, where the word gives other
// resources too), as the start reads the line (cmdwords.h).  The copy
// lives as long as the program: the toolkit keeps its words.
static char **own_words(int argc, char **argv)
{
    static std::vector<std::string> copy;
    static std::vector<char *> words;
    // Stops at argc or at the first null word, whichever comes first.
    for (int i = 0; i < argc && argv[i]; i++)
        copy.emplace_back(argv[i]);
    // Pointers are taken only after every string is in place, because growing the vector could
    // move short strings and leave earlier data() pointers stale.
    for (std::string &w : copy)
        words.push_back(w.data());
    words.push_back(nullptr);
    // Password detection works on the copy, which keeps the full text for parsing.
    const PasswordWords found = cmdwords_password_words(copy);
    for (size_t i : found.values)
        for (const auto &[begin, end] : found.wiped(i, copy[i].size()))
            std::fill(argv[i] + begin, argv[i] + end, '\0');
    // From here on, the program and the toolkit read the copy.
    return words.data();
}

int vx_main(int argc, char **argv)
{
    // The launcher starts the program as "vostrelane.bin": the toolkit takes
    // the name of its resources from that, and they are "vostrelane".
    static std::string instance;
    // For example, "bin/vostrelane.bin" becomes "bin/vostrelane", while "myvostrelane.bin" is left
    // unchanged because the character before the suffix must be '/' or absent.
    if (argc > 0 && argv[0]) {
        const std::string_view called(argv[0]);
        const std::string_view suffix = "vostrelane.bin";
        if (called.size() >= suffix.size() && called.substr(called.size() - suffix.size()) == suffix &&
            (called.size() == suffix.size() || called[called.size() - suffix.size() - 1] == '/')) {
            // Drops the 4 characters of ".bin"; the static string keeps argv[0] valid for the life
            // of the program.
            instance.assign(called.substr(0, called.size() - 4));
            argv[0] = instance.data();
        }
    }
    argv = own_words(argc, argv);
    // The banner and the usage text need no display.
    switch (early_request(argc, argv)) {
    case 1:
        print_version();
        exit(0);
    case 2:
        show_usage(false);
        exit(1);
    default: break;
    }
    // 1. Time zone.
    if (const char *tz = getenv("DOZ_CLIENT_TIMEZONE")) {
        setenv("TZ", tz, 1);
        tzset();
    }
    // 2. Locale.
    initialise_nls_environment();
    // 3. Class, shell and resources.
    char class_name[100];
    // Removes -class and its value from argc and argv, and leaves at most 99 characters in
    // class_name.
    get_class_name(&argc, argv, class_name);
    // Parses this program's options into the resource database and removes them from argc and
    // argv; any word left over after argv[0] is unknown.
    toplevel = XtInitialize(const_cast<char *>("queryShell"), class_name, options, options_count, &argc, argv);
    // Registered before the application resources are fetched so the font resources use this
    // converter; XtCacheNone makes every conversion load its font again.
    XtSetTypeConverter(XmRString, XmRFontList, cvt_str_to_fontlist, nullptr, 0, XtCacheNone, nullptr);
    Boolean iconic = False;
    XtVaGetValues(toplevel, XtNiconic, &iconic, nullptr);
    // Zeroed first so that any field the table does not set starts as null or 0.
    memset(&adata, 0, sizeof adata);
    XtGetApplicationResources(toplevel, &adata, resources, static_cast<Cardinal>(resources_count), nullptr, 0);
    // adata gets its own copy of the password before the shell's words are rewritten.
    if (adata.password)
        adata.password = XtNewString(adata.password);
    // The shell's copy of the words (WM_COMMAND's) loses the password.
    startup_forget_password_words(toplevel);
    // No catalogue until step 11, so messages before that point are plain text.
    adata.catd = NL_NO_CATALOGUE;

    // 4-7. Version, help, application defaults, command line.
    if (adata.version) {
        print_version();
        exit(0);
    }
    if (adata.runMode == RUN_USAGE) {
        show_usage(false);
        exit(1);
    }
    // Only a resource file that sets resourcesLoaded to True gets past this check; the built-in
    // default is False.
    if (!adata.resourcesLoaded) {
        fputs("Vostrelane. Application defaults file was not loaded.\n", stderr);
        exit(1);
    }
    // Values no code can work with go back to their defaults (told once
    // the catalogue is open).
    const std::vector<RangeFinding> out_of_range = check_resource_ranges(adata);
    // Leftover words, or a procedure without a database, are usage errors.
    bool bad = argc > 1 || (adata.procedure && !adata.database);
    // A procedure always forces the connected mode, even over -tsl.
    if (adata.procedure)
        adata.runMode = RUN_CONNECTED;
    if (bad) {
        show_usage(true);
        exit(1);
    }

    // 8. Server, user, installation directory.
    Resolution id = resolve_identity(adata.server, adata.user, adata.password);
    adata.server = XtNewString(id.server.c_str());
    adata.user = XtNewString(id.user.c_str());
    if (id.password_set)
        adata.password = XtNewString(id.password.c_str());

    // 9. Leading fields.
    is_tty = adata.runMode == RUN_INTERACTIVE && isatty(STDOUT_FILENO);
    adata.user_name = adata.user;
    adata.server_name = adata.server;
    adata.buffer_size = adata.queryBufferSize;
    adata.install_dir = XtNewString(id.install_dir.c_str());

    // 10. Font sets.
    set_other_fonts();

    // 11. Catalogue.
    int status;
    // The program cannot run without a catalogue, so a failure ends it.
    adata.catd = open_msg_catalogue(adata.install_dir, "vostrelane", &status);
    if (adata.catd == NL_NO_CATALOGUE) {
        fputs("Vostrelane. Failed to open message catalogue for $LANG and C\n", stderr);
        exit(1);
    }
    // Range findings held since step 7 are printed now that the catalogue can format them.
    for (const RangeFinding &f : out_of_range)
        fputs(range_warning(f, adata.catd).c_str(), stderr);

    // 12. The start-up sequence.
    startup_sequence(iconic);

    // 13. The loop: the idle time-out measures time since the last event.
    XEvent event;
    // This loop never returns; the process ends through exit calls such as on_timer_exit.
    for (;;) {
        XtNextEvent(&event);
        XtDispatchEvent(&event);
        // Re-arming after every dispatched event makes the timeout measure time since the last
        // event.
        if (adata.timeout >= 0)
            arm_idle_timer();
    }
}
