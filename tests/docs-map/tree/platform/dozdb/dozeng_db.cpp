// Handlers inside namespaces, one a boolean answer; the dispatcher calls
// them and one more that is defined elsewhere.
namespace doz {

namespace {

void define(Stmt &s) { s.macro(); }

void st_open(Stmt &s)
{
    s.open();
}

bool st_drop(Stmt &s)
{
    return s.drop();
}

}  // namespace

bool run(Stmt &s, const std::string &word)
{
    if (word == "FETCH")
        st_fetch(s);
    else if (word == "OPEN")
        st_open(s);
    else if (word == "DROP" && st_drop(s))
        return true;
    return false;
}

}  // namespace doz
