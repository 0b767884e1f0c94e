// The command line as the toolkit reads it (cmdwords.h).

#include "cmdwords.h"

#include "vxmain.h"

#include <X11/Intrinsic.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

XrmOptionDescRec option(const char *name, const char *specifier, XrmOptionKind kind, const char *value = nullptr)
{
    return {const_cast<char *>(name), const_cast<char *>(specifier), kind,
            reinterpret_cast<XPointer>(const_cast<char *>(value))};
}

// The toolkit's own options, as it merges them with a program's.
const XrmOptionDescRec toolkit_options[] = {
    option("+rv", "*reverseVideo", XrmoptionNoArg, "off"),
    option("+synchronous", "*synchronous", XrmoptionNoArg, "off"),
    option("-background", "*background", XrmoptionSepArg),
    option("-bd", "*borderColor", XrmoptionSepArg),
    option("-bg", "*background", XrmoptionSepArg),
    option("-bordercolor", "*borderColor", XrmoptionSepArg),
    option("-borderwidth", ".borderWidth", XrmoptionSepArg),
    option("-bw", ".borderWidth", XrmoptionSepArg),
    option("-display", ".display", XrmoptionSepArg),
    option("-fg", "*foreground", XrmoptionSepArg),
    option("-fn", "*font", XrmoptionSepArg),
    option("-font", "*font", XrmoptionSepArg),
    option("-foreground", "*foreground", XrmoptionSepArg),
    option("-geometry", ".geometry", XrmoptionSepArg),
    option("-iconic", ".iconic", XrmoptionNoArg, "on"),
    option("-name", ".name", XrmoptionSepArg),
    option("-reverse", "*reverseVideo", XrmoptionNoArg, "on"),
    option("-rv", "*reverseVideo", XrmoptionNoArg, "on"),
    option("-selectionTimeout", ".selectionTimeout", XrmoptionSepArg),
    option("-synchronous", "*synchronous", XrmoptionNoArg, "on"),
    option("-title", ".title", XrmoptionSepArg),
    option("-xnllanguage", ".xnlLanguage", XrmoptionSepArg),
    option("-xrm", nullptr, XrmoptionResArg),
    option("-xtsessionID", ".sessionID", XrmoptionSepArg),
};

const XrmOptionDescRec class_option[] = {option("-class", ".class", XrmoptionSepArg)};

// The option `word` names: the one it spells whole (or, for an option whose
// value sticks to it, begins with), else the only one it is the beginning
// of; -1 when none or several.
int option_named(std::span<const XrmOptionDescRec> table, const std::string &word)
{
    int found = -1, beginnings = 0;
    for (size_t i = 0; i < table.size(); i++) {
        const char *name = table[i].option;
        size_t k = 0;
        while (name[k] && k < word.size() && name[k] == word[k])
            k++;
        if (!name[k]) {
            if (k == word.size() || table[i].argKind == XrmoptionStickyArg || table[i].argKind == XrmoptionIsArg)
                return static_cast<int>(i);
        } else if (k == word.size()) {
            beginnings++;
            found = static_cast<int>(i);
        }
    }
    return beginnings == 1 ? found : -1;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

bool same_letters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool cmdwords_names_password(std::string_view resource)
{
    const size_t last = resource.find_last_of(".*?");
    return same_letters(last == std::string_view::npos ? resource : resource.substr(last + 1), "password");
}

namespace {

// One resource line of a word: where it begins and ends in the word (a
// backslash before a line's end continues it), where its value begins,
// and whether it gives the password that value.
struct ResourceLine {
    size_t begin = 0, end = 0, value = 0;
    bool password = false;
};

std::vector<ResourceLine> resource_lines(const std::string &word)
{
    // The text with continued lines joined, and where each of its bytes
    // lies in the word (one past the end: the word's length).
    std::string text;
    std::vector<size_t> at_word;
    for (size_t i = 0; i < word.size(); i++) {
        if (word[i] == '\\' && i + 1 < word.size() && word[i + 1] == '\n') {
            i++;
            continue;
        }
        text += word[i];
        at_word.push_back(i);
    }
    at_word.push_back(word.size());
    std::vector<ResourceLine> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const size_t begin = at;
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        // A comment's marks and the blanks before the name.
        while (!line.empty() && (blank(line.front()) || line.front() == '!' || line.front() == '#'))
            line.remove_prefix(1);
        // The name ends at the colon (blanks in it are no part of it), or,
        // where the colon is missing, at the first blank; a value follows.
        const size_t colon = line.find(':');
        size_t name_end = colon;
        if (colon == std::string_view::npos) {
            name_end = 0;
            while (name_end < line.size() && !blank(line[name_end]))
                name_end++;
        }
        std::string name;
        for (char c : line.substr(0, name_end))
            if (!blank(c))
                name += c;
        std::string_view value = line.substr(colon == std::string_view::npos ? name_end : colon + 1);
        while (!value.empty() && blank(value.front()))
            value.remove_prefix(1);
        const size_t value_at = static_cast<size_t>(value.data() - text.data());
        lines.push_back({at_word[begin], at_word[end], at_word[value_at],
                         !value.empty() && cmdwords_names_password(name)});
    }
    return lines;
}

// Whether `name` is, in any case, the beginning of "password" that begins
// no option but the password's own (-password and -passwordfile): "pass"
// and "passw" are, "p" (-procedure too) is not.
bool password_beginning(std::string_view name)
{
    const std::string_view whole = "password";
    if (name.empty() || name.size() > whole.size() || !same_letters(name, whole.substr(0, name.size())))
        return false;
    for (const XrmOptionDescRec &o : cmdwords_toolkit_table()) {
        const std::string_view option = std::string_view(o.option).substr(1);
        if (option.size() >= name.size() && same_letters(option.substr(0, name.size()), name) &&
            !option.starts_with(whole))
            return false;
    }
    return true;
}

// Whether a word no option takes is "-password=VALUE" misspelt for the
// option (any number of dashes, any case, or shortened: "-passw", which
// the toolkit leaves because it begins -passwordfile too): 1 with its
// value in the word, 2 when it is the option's name alone (its value the
// next word), else 0.
int password_spelling(const std::string &word)
{
    size_t dashes = 0;
    while (dashes < word.size() && word[dashes] == '-')
        dashes++;
    const std::string_view rest = std::string_view(word).substr(dashes);
    const std::string_view name = rest.substr(0, std::min(rest.find('='), rest.size()));
    if (dashes == 0 || !password_beginning(name))
        return 0;
    if (name.size() == rest.size())
        return 2;
    return name.size() + 1 < rest.size() ? 1 : 0;
}

}  // namespace

bool cmdwords_holds_password(const std::string &word)
{
    for (const ResourceLine &l : resource_lines(word))
        if (l.password)
            return true;
    return false;
}

std::optional<PasswordPart> cmdwords_password_part(const std::string &word)
{
    PasswordPart part;
    bool others = false;
    size_t from = 0;
    for (const ResourceLine &l : resource_lines(word)) {
        if (!l.password) {
            others = others || std::any_of(word.begin() + static_cast<long>(l.begin),
                                           word.begin() + static_cast<long>(l.end), [](char c) { return !isspace(static_cast<unsigned char>(c)); });
            continue;
        }
        part.wiped.emplace_back(l.value, l.end);
        // The kept word: what lies before the line and after its end.
        part.kept += word.substr(from, l.begin - from);
        from = std::min(word.size(), l.end + 1);
    }
    if (!others || part.wiped.empty())
        return std::nullopt;
    part.kept += word.substr(from);
    while (!part.kept.empty() && part.kept.back() == '\n')
        part.kept.pop_back();
    return part;
}

const PasswordPart *PasswordWords::part(size_t word) const
{
    for (const PasswordPart &p : parts)
        if (p.word == word)
            return &p;
    return nullptr;
}

std::vector<std::pair<size_t, size_t>> PasswordWords::wiped(size_t word, size_t length) const
{
    if (const PasswordPart *p = part(word))
        return p->wiped;
    return {{0, length}};
}

std::vector<CmdWord> cmdwords_read(std::span<const XrmOptionDescRec> table, const std::vector<std::string> &words)
{
    std::vector<CmdWord> out(words.size());
    for (size_t i = 1; i < words.size(); i++) {
        const int found = option_named(table, words[i]);
        if (found < 0)
            continue;
        const XrmOptionDescRec &o = table[static_cast<size_t>(found)];
        switch (o.argKind) {
        case XrmoptionNoArg:
        case XrmoptionIsArg:
        case XrmoptionStickyArg: out[i].option = found; break;
        case XrmoptionSepArg:
        case XrmoptionResArg:
            // The last word: not an option without its value, left as it is.
            if (i + 1 < words.size()) {
                out[i].option = found;
                out[i + 1].value_of = static_cast<int>(i);
                i++;
            }
            break;
        // The options passed over leave their words on the line.
        case XrmoptionSkipArg: i++; break;
        case XrmoptionSkipNArgs: i += reinterpret_cast<uintptr_t>(o.value); break;
        case XrmoptionSkipLine: i = words.size(); break;
        }
    }
    return out;
}

std::vector<XrmOptionDescRec> cmdwords_toolkit_table()
{
    std::vector<XrmOptionDescRec> table(std::begin(toolkit_options), std::end(toolkit_options));
    for (int i = 0; i < options_count; i++) {
        auto same = std::find_if(table.begin(), table.end(),
                                 [&](const XrmOptionDescRec &t) { return strcmp(t.option, options[i].option) == 0; });
        if (same != table.end())
            *same = options[i];
        else
            table.push_back(options[i]);
    }
    return table;
}

std::span<const XrmOptionDescRec> cmdwords_class_table() { return class_option; }

PasswordWords cmdwords_password_words(const std::vector<std::string> &words)
{
    // The first reading takes "-class" and its word off the line.
    std::vector<size_t> left;
    const std::vector<CmdWord> first = cmdwords_read(cmdwords_class_table(), words);
    for (size_t i = 1; i < words.size(); i++)
        if (first[i].option < 0 && first[i].value_of < 0)
            left.push_back(i);
    // The toolkit reads what is left.
    std::vector<std::string> rest{words.empty() ? std::string() : words[0]};
    for (size_t i : left)
        rest.push_back(words[i]);
    const std::vector<XrmOptionDescRec> table = cmdwords_toolkit_table();
    const std::vector<CmdWord> second = cmdwords_read(table, rest);
    PasswordWords found;
    auto add_value = [&](size_t j) {
        if (std::find(found.values.begin(), found.values.end(), left[j - 1]) == found.values.end())
            found.values.push_back(left[j - 1]);
    };
    for (size_t j = 1; j < rest.size(); j++) {
        bool password = false, lines = false;
        bool alone = second[j].value_of < 0;
        if (second[j].option >= 0) {
            continue;
        } else if (alone) {
            // A word no option takes: the program ends on it, but a resource
            // line of the password the user meant for -xrm is wiped first,
            // as is "--password PW" or "-password=PW" meant for the option.
            lines = password = cmdwords_holds_password(rest[j]);
            const int spelling = password_spelling(rest[j]);
            if (spelling == 2 && j + 1 < rest.size()) {
                found.options.push_back(left[j - 1]);
                add_value(j + 1);
            }
            password = password || spelling == 1;
        } else {
            const XrmOptionDescRec &o = table[static_cast<size_t>(second[static_cast<size_t>(second[j].value_of)].option)];
            // A resource line is the word itself, whatever it binds and
            // whether or not the toolkit takes it; an option's word is the
            // value of the resource the option names.
            if (o.argKind == XrmoptionResArg)
                lines = password = cmdwords_holds_password(rest[j]);
            else if (o.specifier)
                password = cmdwords_names_password(o.specifier);
        }
        if (!password)
            continue;
        add_value(j);
        // Resource lines that give other resources too keep them: the word
        // stays, with the option that takes it, less the password.
        if (lines)
            if (std::optional<PasswordPart> part = cmdwords_password_part(rest[j])) {
                part->word = left[j - 1];
                found.parts.push_back(*part);
                continue;
            }
        if (!alone)
            found.options.push_back(left[static_cast<size_t>(second[j].value_of) - 1]);
    }
    std::sort(found.options.begin(), found.options.end());
    found.options.erase(std::unique(found.options.begin(), found.options.end()), found.options.end());
    std::sort(found.values.begin(), found.values.end());
    return found;
}
