// The row editor's rules, without widgets: which field a column gets and
// how it is validated, what the buttons ask the workspace for, which
// buttons are sensitive, the text a value is shown with, and how a field's
// text goes back into the row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Value types of a column.
enum : int {
    DLE_T_STRING = 0,
    DLE_T_LONG = 1,
    DLE_T_SHORT = 2,
    DLE_T_REAL = 3,
    DLE_T_DATE = 4,
    DLE_T_TIME = 5,
    DLE_T_COMPLEX = 6,
    DLE_T_BOOL = 7,
    DLE_T_CHAR = 8,
    DLE_T_SREAL = 9,
    DLE_T_TINY = 10,
    DLE_T_BLOB = 11,
};

// What the form needs of a column's descriptor.
struct DleColumn {
    int type = 0;
    int width = 0;
    int precision = 0;
    int elements = 0;  // 0 one value, n a fixed array, -n a variable array of at most n
    int ndims = 0;
    int dims[8] = {};
    bool nulls_allowed = true;
};

// The widget a column is edited with.
enum class DleKind {
    TEXT,     // one text field
    COMPLEX,  // a text field for each part
    MTEXT,    // a button opening the multi-line text dialog
    BLOB,     // a button showing the blob
    ARRAY,    // a button opening the array viewer
    OTHER_ARRAY,  // a button for a one-dimensional array the viewer cannot show
    LABEL,    // a label: the value cannot be edited here
};

struct DleField {
    DleKind kind = DleKind::TEXT;
    int message = 0;     // the button's or label's text (set 22), 0 for text fields
    std::string dims;    // a label of message 14: the dimension sizes joined by ","
    unsigned flags = 0;  // the text validation (framework flags)
    const char *default_text = nullptr;
    // Fields of flag 0x01 whose text must scan as their type: the type, else -1.
    int scan_check = -1;
};

inline constexpr int DLE_THRESHOLD = 60;  // useEditorThreshold's default
inline constexpr unsigned DLE_VAL_SCAN = 0x01;

DleField dle_field(const DleColumn &column, int threshold);

// The request code a button asks for by its user data (3-7 the fetch and
// find buttons, 9-11 append, update, delete); Find asks for find next in a
// search and -1 (open the condition editor) otherwise; 0 for other data.
int dle_request(int user_data, bool searching);

struct DleSensitivity {
    bool append, update_delete, fetch;
};
DleSensitivity dle_sensitivity(int append_ok, int update_ok, int status);
// The title mode the sub-dialogs open with: 5 (view only) or 4.
int dle_sub_title_mode(int update_ok, int status);

// What happens to the Find button when a setval sees the search mode:
// 0 nothing, 1 find next's label, 2 find's label again and the bell.
int dle_find_label_change(bool was_searching, bool searching);

// The text a field is filled with (`value` none for a null: empty), and
// for a complex the real and imaginary parts (index 0 and 1); blanks the
// printer aligns with are trimmed, a string keeps its leading ones.  The
// value printer's current date format applies.
std::string dle_fill_text(const void *value, const DleColumn &column);
std::string dle_fill_complex_part(const void *value, const DleColumn &column, int part);

// "NULL" typed into a column without nulls: the number written instead
// ("-9999" for long and short, "-9999.00" for reals and a complex's real
// part, "-9999.0" for its imaginary part); any other text as it is.
std::string dle_null_substitute(const std::string &text, int type, bool nulls_allowed, int complex_part = 0);

// Reading a field's text back into the row.  A text equal to the one the
// field was filled with keeps the row's bytes (the printed text rounds and
// dates print with two-digit years); otherwise the substitute is scanned
// as the type: no scan makes the column null, else its bytes are written.
struct DleRead {
    bool keep = false;
    bool null = false;
    std::vector<unsigned char> bytes;
};
DleRead dle_read_text(const std::string &text, const std::string &filled, const DleColumn &column);
DleRead dle_read_complex(const std::string &real, const std::string &imaginary, const std::string &filled_real,
                         const std::string &filled_imaginary, const DleColumn &column);
// A long string from the multi-line text dialog into the row.
DleRead dle_read_long_text(const std::string &text, const DleColumn &column);

// The check of flag 0x01 fields: the text is empty, "NULL", or scans as
// the type.
bool dle_scans_as(const char *text, int type);
