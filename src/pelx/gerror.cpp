// Library entry and the error registry.

#include "pelx.h"
#include "pelx_msgs.h"
#include "vxcat.h"
#include "vxutil.h"

#include <cstring>
#include <string>

namespace {

// Holds the last registered error and the message catalogue for the whole process. Type and number
// are kept as 16-bit values, so larger arguments are narrowed when an error is registered.
struct Registry {
    int16_t type = 0;
    int16_t number = 0;
    char parameter[256] = "";
    nl_catd catalogue = NL_NO_CATALOGUE;
    bool open = false;
    bool logging = true;
};
Registry reg;

bool initialised = false;
std::string library_directory;

// With no catalogue open, only the bare type and number are formatted. Otherwise the type's name
// comes from set 1, message type, and the text from set type, message number, each cut to its
// buffer.
std::string compose_line()
{
    if (!reg.open)
        return vx_msgf(NL_NO_CATALOGUE, PELX_ERROR_NOCAT, reg.type, reg.number);
    char name[65], text[257];
    gnls_Gcatgetmsg(reg.catalogue, 1, reg.type, name, 64);
    gnls_Gcatgetmsg(reg.catalogue, reg.type, reg.number, text, 256);
    return vx_msgf(reg.catalogue, PELX_ERROR_LINE, name, text, reg.type, reg.number);
}

}  // namespace

nl_catd gerror_GCatalogue() { return reg.open ? reg.catalogue : NL_NO_CATALOGUE; }

void *gnls_Gcatopen(const char *path) { return nl_catopen(path, 0); }

void gnls_Gcatclose(void *handle) { nl_catclose(static_cast<nl_catd>(handle)); }

char *gnls_Gcatgetmsg(void *handle, int set, int number, char *buf, int length)
{
    // A negative length is treated as zero.
    if (length < 0)
        length = 0;
    safe_strcpy(buf, nl_catgets(static_cast<nl_catd>(handle), set, number), static_cast<size_t>(length));
    return buf;
}

int gerror_GInitialiseErrors(const char *catalogue_path)
{
    nl_catd cd = static_cast<nl_catd>(gnls_Gcatopen(catalogue_path));
    reg.catalogue = cd;
    // A failed open leaves the registry closed, is logged without a catalogue and returns -1.
    reg.open = cd != NL_NO_CATALOGUE;
    if (!reg.open) {
        GLogError(vx_msgf(NL_NO_CATALOGUE, PELX_NO_CATALOGUE).c_str(), nullptr);
        return -1;
    }
    return 0;
}

void gerror_GTerminateErrors()
{
    if (reg.open)
        gnls_Gcatclose(reg.catalogue);
    reg.catalogue = NL_NO_CATALOGUE;
    reg.open = false;
}

// The third argument is ignored. Each call overwrites the previous error and logs it at once.
int gerror_GRegisterError(int type, int number, int, const char *parameter)
{
    reg.type = static_cast<int16_t>(type);
    reg.number = static_cast<int16_t>(number);
    // A longer parameter is cut to the field.
    safe_strcpy(reg.parameter, parameter ? parameter : "", sizeof reg.parameter - 1);
    GLogError(compose_line().c_str(), reg.parameter);
    return 0;
}

// Packs the type into the upper bits and the number into the low 16: type 3, number 22 gives
// 196630.
long GGetError() { return (static_cast<long>(reg.type) << 16) | (reg.number & 0xFFFF); }

char *GGetErrorMessage(char *buf, size_t size)
{
    if (!buf || size == 0)
        return nullptr;
    // Without a catalogue the buffer is emptied and null is returned, so no message is composed.
    if (!reg.open) {
        buf[0] = '\0';
        return nullptr;
    }
    // At most size - 1 characters are copied.
    safe_strcpy(buf, compose_line().c_str(), size - 1);
    return buf;
}

void GLogError(const char *line, const char *parameter)
{
    if (!reg.logging)
        return;
    fputs(line ? line : "", stderr);
    // The parameter line is added only for a non-empty parameter.
    if (parameter && *parameter)
        fputs(vx_msgf(gerror_GCatalogue(), PELX_PARAM_LINE, parameter).c_str(), stderr);
    fflush(stderr);
}

const char *gerror_GLibraryDirectory() { return library_directory.c_str(); }

int GInitialise(const char *directory, const char *config_file, const char *catalogue_path,
                const char *database_path)
{
    // A second call before GTerminate is refused.
    if (initialised)
        return -1;
    std::string dir = directory ? directory : "";
    // One trailing slash is dropped: "/opt/pelx/" becomes "/opt/pelx".
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    library_directory = dir;
    // Both steps run even when the first fails, and the library is marked initialised only when
    // both return 0.
    int r1 = gerror_GInitialiseErrors(catalogue_path);
    int r2 = gconfig_GReadConfiguration(dir.c_str(), config_file, database_path);
    if ((r1 | r2) != 0)
        return -1;
    initialised = true;
    return 0;
}

void GTerminate()
{
    gcolour_GDestroyColourTable(nullptr);
    gdev_GDestroyDeviceTable();
    gfont_GDestroyFontTable(nullptr);
    ghatch_GDestroyHatchTable(nullptr);
    glines_GDestroyLineTable(nullptr);
    gmarker_GDestroyMarkerTable(nullptr);
    gstyle_GDestroyColourMapTable(nullptr);
    gcolour_GCloseColourDatabase();
    // The catalogue is closed only after every table has been destroyed.
    gerror_GTerminateErrors();
    // A later GInitialise starts afresh.
    initialised = false;
}

int GHandleResizeEvent() { return -1; }

int GEscape() { return 0; }
