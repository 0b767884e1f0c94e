// The lines of a message box's text laid out to a width: long lines wrap
// at blanks; a word wider than the width (a long file name) is shortened
// in its middle to "head...tail" where it stands, and given whole after
// the text, broken into pieces that fit.  Widths come from the caller
// (the box's font), so the layout needs no X server.
#pragma once

#include <functional>
#include <string>

// `text` with its lines ('\n') laid out no wider than `max_width` as
// `width` measures a line; the lines joined by '\n'.
std::string dlwrap_fit(const std::string &text, int max_width, const std::function<int(const std::string &)> &width);
