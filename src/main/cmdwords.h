// The command line as the toolkit reads it: which words it takes as
// options and which as their values, and from that the words that carry
// the database password.  The program's start reads the line twice: the
// "-class" option alone (get_class_name), then the toolkit with its own
// options and the program's (XtInitialize).  A password is found exactly
// where those two readings find it: "-password" and its word, and each
// resource line of -xrm (or a short form of it the toolkit takes) that
// sets the `password` resource, wherever such words stand, whatever other
// options take words before them.
#pragma once

#include <X11/Xresource.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// What one word is to a reading: an option (its index in the table), the
// value of the option at another word, or neither (a plain word, left on
// the line).
struct CmdWord {
    int option = -1;
    int value_of = -1;
};

// The reading of `words` (the program's name first, passed over) with
// `table`, word for word as XrmParseCommand takes them: an option word is
// the option it names whole, else the one option it begins; an option
// that takes the next word takes it only when there is one.
std::vector<CmdWord> cmdwords_read(std::span<const XrmOptionDescRec> table, const std::vector<std::string> &words);

// The options the toolkit reads the line with: its own, and the program's
// in place of any of the same name.
std::vector<XrmOptionDescRec> cmdwords_toolkit_table();
// The option read before the toolkit's reading: "-class".
std::span<const XrmOptionDescRec> cmdwords_class_table();

// The words that carry the password: each value (`values`) and the option
// word before it (`options`), as indexes of `words`, ascending.
struct PasswordWords {
    std::vector<size_t> options, values;
};
PasswordWords cmdwords_password_words(const std::vector<std::string> &words);
