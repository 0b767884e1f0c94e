// The command line as the toolkit reads it: which words it takes as
// options and which as their values, and from that the words that carry
// the database password.  The program's start reads the line twice: the
// "-class" option alone (get_class_name), then the toolkit with its own
// options and the program's (XtInitialize).  The words an option takes
// are found exactly as those two readings find them, whatever other
// options take words before them.  Of those, a password is every word
// that may hold one, whether or not the toolkit uses it: the word of
// "-password", and each resource line of -xrm (or a short form of it the
// toolkit takes) that gives the `password` resource a value in any
// spelling (any binding, any case, a comment, a line after the first), as
// is a word no option takes that reads so (the program ends on it).
#pragma once

#include <X11/Xresource.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// Whether a resource name (a line's part before its colon, or an
// option's specifier) names the password: its last component is
// "password" in any case.
bool cmdwords_names_password(std::string_view resource);
// Whether a word read as resource lines gives the password a value: one
// of its lines (a backslash before the line's end continues it), with
// comment marks ("!", "#") before the name and blanks in it dropped,
// names the password and has something after its colon (or, with the
// colon missing, after the blank that ends the name).
bool cmdwords_holds_password(const std::string &word);

// A word of resource lines that gives other resources beside the
// password: it stays on the line, and only the password's values in it
// are wiped (`wiped`: [begin, end) in the word); `kept` is the word
// without the lines that give the password.  None when the word gives
// nothing else (it is wiped whole).
struct PasswordPart {
    size_t word = 0;
    std::vector<std::pair<size_t, size_t>> wiped;
    std::string kept;
};
std::optional<PasswordPart> cmdwords_password_part(const std::string &word);

// The words that carry the password: each value (`values`) and the option
// word before it (`options`; a word no option takes has none, nor a word
// of resource lines that gives others too: see `parts`), as indexes of
// `words`, ascending.  "--password PW" and "-password=PW", which no option
// takes (the program ends on them), carry it too.
struct PasswordWords {
    std::vector<size_t> options, values;
    std::vector<PasswordPart> parts;
    const PasswordPart *part(size_t word) const;
    // The bytes of the value word `word` (of `length` bytes) to wipe.
    std::vector<std::pair<size_t, size_t>> wiped(size_t word, size_t length) const;
};
PasswordWords cmdwords_password_words(const std::vector<std::string> &words);
