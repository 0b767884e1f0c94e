// The command line as the toolkit reads it (cmdwords.h).

#include "cmdwords.h"

#include "vxmain.h"

#include <X11/Intrinsic.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The names and classes a resource of the program is looked up under:
// its name ("-name", the environment's RESOURCE_NAME, the last part of
// word 0, or "vostrelane") and class ("-class" or "Vostrelane").  Every
// one a reading may give is taken.
struct Identities {
    std::vector<std::string> names{"vostrelane"}, classes{"Vostrelane"};
};

bool sets_password(const std::string &line, const Identities &who)
{
    XrmDatabase db = nullptr;
    XrmPutLineResource(&db, line.c_str());
    if (!db)
        return false;
    bool set = false;
    for (const std::string &name : who.names)
        for (const std::string &cls : who.classes) {
            const XrmQuark names[] = {XrmStringToName(name.c_str()), XrmStringToName("password"), NULLQUARK};
            const XrmQuark classes[] = {XrmStringToClass(cls.c_str()), XrmStringToClass("Password"), NULLQUARK};
            XrmRepresentation type = NULLQUARK;
            XrmValue value{};
            if (XrmQGetResource(db, const_cast<XrmQuark *>(names), const_cast<XrmQuark *>(classes), &type, &value))
                set = true;
        }
    XrmDestroyDatabase(db);
    return set;
}

}  // namespace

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
    XrmInitialize();
    Identities who;
    // The first reading takes "-class" and its word off the line.
    std::vector<size_t> left;
    const std::vector<CmdWord> first = cmdwords_read(cmdwords_class_table(), words);
    for (size_t i = 1; i < words.size(); i++) {
        if (first[i].value_of >= 0)
            who.classes.push_back(words[i]);
        else if (first[i].option < 0)
            left.push_back(i);
    }
    // The toolkit reads what is left.
    std::vector<std::string> rest{words.empty() ? std::string() : words[0]};
    for (size_t i : left)
        rest.push_back(words[i]);
    const std::vector<XrmOptionDescRec> table = cmdwords_toolkit_table();
    const std::vector<CmdWord> second = cmdwords_read(table, rest);
    if (!rest[0].empty())
        who.names.push_back(rest[0].substr(rest[0].find_last_of('/') + 1));
    if (const char *name = getenv("RESOURCE_NAME"))
        who.names.emplace_back(name);
    auto option_of = [&](size_t j) -> const XrmOptionDescRec & {
        return table[static_cast<size_t>(second[static_cast<size_t>(second[j].value_of)].option)];
    };
    for (size_t j = 1; j < rest.size(); j++)
        if (second[j].value_of >= 0 && option_of(j).specifier && strcmp(option_of(j).specifier, ".name") == 0)
            who.names.push_back(rest[j]);
    PasswordWords found;
    for (size_t j = 1; j < rest.size(); j++) {
        if (second[j].value_of < 0)
            continue;
        const XrmOptionDescRec &o = option_of(j);
        // A resource line is the word itself; an option's word is the value
        // of the resource the option names, under the program's name.
        bool password = false;
        if (o.argKind == XrmoptionResArg) {
            password = sets_password(rest[j], who);
        } else if (o.specifier) {
            for (const std::string &name : who.names)
                password = password || sets_password(name + o.specifier + ":x", who);
        }
        if (password) {
            found.options.push_back(left[static_cast<size_t>(second[j].value_of) - 1]);
            found.values.push_back(left[j - 1]);
        }
    }
    return found;
}
