#include <string>

inline constexpr int DL_NDIALOGS = 3;

// The dialogs by id.
enum DlDialog : int {
    DL_ERROR = 0,
    DL_WARNING = 1,
    DL_ARROW = 2,
};

enum DlOther { DL_OTHER = 7 };
