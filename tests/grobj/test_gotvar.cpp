// Text variables against the installed interpreter: expansion, numbers,
// dates through TD, the per-graph cache, named values, the error filter,
// and evaluations that must send nothing.

#include "gokit.h"

#include "dlmess.h"
#include "gotvar.h"
#include "qycompat.h"
#include "vxdate.h"
#include "vxtest.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using gokit::Graph;

// A function-local static collects every text passed to the querym hook. SetUp clears it after its
// own queries.
std::vector<std::string> &sent()
{
    static std::vector<std::string> s;
    return s;
}
// Evaluated from inside the interpreter call (a redraw while a query waits).
const char *nested_text = nullptr;
std::string nested_result;
// Stays -1 until watching_querym performs the nested expansion.
int nested_ok = -1;

// Records each query text and, when a nested text is waiting, expands it with no graph before
// forwarding the query to querym.
int watching_querym(const char *text, uint32_t modes)
{
    sent().push_back(text);
    if (nested_text) {
        static char out[GOTVAR_EXPANDED + 1];
        const char *err = nullptr;
        const char *t = nested_text;
        // The nested text is cleared before the expansion, so a query sent from within it would
        // not trigger another nested expansion.
        nested_text = nullptr;
        nested_ok = gotvar_go_expand_text_vars(nullptr, t, out, &err);
        nested_result = out;
    }
    return querym(text, modes);
}

class TextVariables : public ::testing::Test {
protected:
    AppData resources{};
    void SetUp() override
    {
        // Client and server directories point at the installed interpreter, and QYINT is removed
        // so the environment does not change the connection.
        setenv("DOZ_CLIENT_DIR", vxtest::install_dir().c_str(), 1);
        setenv("DOZ_SERVER_DIR", (vxtest::install_dir() + "/server").c_str(), 1);
        unsetenv("QYINT");
        resources.catd = NL_NO_CATALOGUE;
        resources.user_name = const_cast<char *>("TESTER");
        resources.server_name = const_cast<char *>("");
        resources.buffer_size = resources.queryBufferSize = 100000;
        qymgr_qy_set_ui(nullptr);
        // The hook is installed before qymgr_qy_init, so every later query passes through
        // watching_querym.
        qymgr_qy_set_querym(watching_querym);
        qymgr_qy_init(&resources, 0, 0, 0, nullptr, 0, 0);
        ASSERT_GE(qymgr_qy_connection(), 0);
        dsmgr_ds_init(nullptr, nullptr);
        // Passing nullptr clears the cache of every graph. Boxes are recorded so the tests can
        // read each message shown.
        gotvar_go_clear_expression_cache(nullptr);
        gokit::record_boxes();
        dlmess_reset_error_suppression();
        skip_text_eval_errors = 0;
        sent().clear();
    }
    void TearDown() override
    {
        // The connection is closed before the hook is removed. The cache is cleared again so the
        // next test starts empty.
        qymgr_qy_term();
        qymgr_qy_set_querym(nullptr);
        go_set_display_hooks(nullptr);
        gotvar_go_clear_expression_cache(nullptr);
    }

    static std::string expand(GoGraph *g, const char *text, int *ok = nullptr, std::string *error = nullptr)
    {
        // The static buffer is reused by every call. Its contents are copied into the returned
        // string first.
        static char out[GOTVAR_EXPANDED + 1];
        const char *err = nullptr;
        const int r = gotvar_go_expand_text_vars(g, text, out, &err);
        if (ok)
            *ok = r;
        // "(none)" stands for a null error pointer, so tests can tell "no failing expression" from
        // an empty one.
        if (error)
            *error = err ? err : "(none)";
        return out;
    }
};

TEST_F(TextVariables, ExpressionsAreEvaluatedOnceAndCached)
{
    Graph g;
    int ok = 0;
    // The expression is sent as PRINT followed by the text inside the brackets.
    EXPECT_EQ(expand(&g, "Total: [ 1 + 41 ]", &ok), "Total: 42");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{"PRINT 1 + 41"}));
    sent().clear();
    // The cache ignores blanks, so " 1 + 41 " and "1+41" share one entry and nothing is sent.
    EXPECT_EQ(expand(&g, "Again: [1 + 41]"), "Again: 42") << "blanks don't make another entry";
    EXPECT_TRUE(sent().empty());
    double v = 0;
    EXPECT_EQ(gotvar_go_eval_real(&g, "1 + 41", &v), 1);
    EXPECT_EQ(v, 42.0);
    EXPECT_EQ(expand(&g, "[2.5 * 2] and ['ab' + 'cd']"), "5 and abcd");
    // Evaluating creates no dataset and leaves no current one.
    EXPECT_EQ(dsmgr_ds_current_exists(), 0) << "no dataset from an evaluation";
    EXPECT_EQ(dsmgr_ds_current(), 0);
}

TEST_F(TextVariables, EscapesUnbalancedAndNestedBrackets)
{
    Graph g;
    EXPECT_EQ(expand(&g, "a \\[1+1] and [2+2]"), "a [1+1] and [2+2]");
    EXPECT_EQ(expand(&g, "end\\"), "end\\") << "a last backslash stays";
    // An unclosed bracket stays as literal text, and only the closed one is sent.
    EXPECT_EQ(expand(&g, "x [1+1] [2+3"), "x 2 [2+3");
    EXPECT_TRUE(sent().size() == 1u && sent()[0] == "PRINT 1+1");
    sent().clear();
    int ok = 1;
    std::string failed;
    expand(&g, "[ elem(array(5,6,7), 2)[x] ]", &ok, &failed);
    ASSERT_EQ(sent().size(), 1u);
    // The sent text is upper-cased and keeps the inner brackets.
    EXPECT_EQ(sent()[0], "PRINT ELEM(ARRAY(5,6,7), 2)[X]") << "inner brackets belong to the expression";
}

TEST_F(TextVariables, AFailedQueryLeavesNothingAndIsReported)
{
    Graph g;
    int ok = 1;
    std::string failed;
    // A failed expression expands to nothing, returns 0, and reports its own text as the error.
    EXPECT_EQ(expand(&g, "a[1 +]b", &ok, &failed), "ab");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(failed, "1 +");
    // goprop_eval_text turns the same failure into one message box with message 67/3.
    goprop_eval_text(&g, "Sum [1 +]");
    ASSERT_EQ(gokit::boxes().size(), 1u);
    EXPECT_EQ(gokit::boxes()[0], "67/3: Could not evaluate the expression in \"1 +\".");
    // A limit that is no number: message 4 and no value.
    goprop_go_set_property(&g, GP_YMAXIMUM, 0, "1 +");
    EXPECT_EQ(goprop_go_property(&g, GP_YMAXIMUM, 0, 1), nullptr);
    ASSERT_EQ(gokit::boxes().size(), 2u);
    EXPECT_EQ(gokit::boxes()[1].substr(0, 5), "67/4:");
}

// A limit expression goes to the interpreter whole, closing parenthesis
// included; when it fails the box names it whole and the stored text
// stays; once the interpreter knows the name the same text gives its
// number.  Brackets belong to texts, not to limits: a bracketed limit is
// sent as it stands and does not evaluate.
TEST_F(TextVariables, ALimitExpressionIsSentShownAndKeptWhole)
{
    // Both texts fail because the interpreter knows neither name, and the bracketed one is sent
    // with its brackets.
    for (const char *text : {"MAX(REVENUE)", "[MAX(REV)]"}) {
        SCOPED_TRACE(text);
        Graph g;
        goprop_go_set_property(&g, GP_YMAXIMUM, 0, text);
        sent().clear();
        gokit::boxes().clear();
        EXPECT_EQ(goprop_go_property(&g, GP_YMAXIMUM, 0, 1), nullptr);
        EXPECT_EQ(sent(), (std::vector<std::string>{std::string("PRINT ") + text}));
        EXPECT_EQ(gokit::boxes(), (std::vector<std::string>{"67/4: " + vx_msgf(go_dy_nlsfd(),
                                                                                 GO_LIMIT_EVAL_FAILED, text)}));
        // Asking with last argument 0 gives back the stored text, which a failure leaves
        // unchanged.
        EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_YMAXIMUM, 0, 0)), text);
    }
    qymgr_qy_query("CREATE VAR REVENUE ARRAY(120, 990, 300)", QY_NOWAIT, QY_SIMPLE, QY_WARN);
    Graph g;
    goprop_go_set_property(&g, GP_YMAXIMUM, 0, "max(revenue)");
    gokit::boxes().clear();
    // Once REVENUE exists, the lower-case text evaluates to 990, the array's largest value, and
    // shows no box.
    const double *v = static_cast<const double *>(goprop_go_property(&g, GP_YMAXIMUM, 0, 1));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, 990.0);
    EXPECT_TRUE(gokit::boxes().empty());
    EXPECT_STREQ(static_cast<char *>(goprop_go_property(&g, GP_YMAXIMUM, 0, 0)), "max(revenue)");
    // The variable is dropped so later tests do not see it.
    qymgr_qy_query("DROP VAR REVENUE", QY_NOWAIT, QY_SIMPLE, QY_WARN);
}

TEST_F(TextVariables, WithoutADatabaseAnUnknownNameIsText)
{
    Graph g;
    int ok = 0;
    // An unknown name comes back upper-cased as text, and the expansion still counts as a success.
    EXPECT_EQ(expand(&g, "Name: [nosuchname]", &ok), "Name: NOSUCHNAME");
    EXPECT_EQ(ok, 1);
    double v = 0;
    // The same name gives no number and shows no box.
    EXPECT_EQ(gotvar_go_eval_real(&g, "nosuchname2", &v), 0);
    EXPECT_TRUE(gokit::boxes().empty());
}

TEST_F(TextVariables, NamedValuesAnswerWithoutAQuery)
{
    Graph g, other;
    // Names are trimmed and matched without regard to case: " %mean ", "%MEAN" and "%Mean" are all
    // the same name.
    gotvar_go_set_name_value(&g, " %mean ", "3.5");
    EXPECT_EQ(expand(&g, "Mean [%MEAN]"), "Mean 3.5");
    double v = 0;
    EXPECT_EQ(gotvar_go_eval_real(&g, "%Mean", &v), 1);
    EXPECT_EQ(v, 3.5);
    EXPECT_TRUE(sent().empty());
    gotvar_go_set_name_value(&g, "%MEAN", "4");
    EXPECT_EQ(expand(&g, "[%mean]"), "4") << "replaced";
    gotvar_go_clear_expression_cache(nullptr);
    // Clearing every graph's cache keeps the named values, and still nothing is sent.
    EXPECT_EQ(expand(&g, "[%mean]"), "4") << "the cache's clearing keeps named values";
    EXPECT_TRUE(sent().empty());
    expand(&other, "[%mean]");
    // A graph without that name sends a query for it.
    EXPECT_EQ(sent().size(), 1u) << "another graph's names are its own";
}

TEST_F(TextVariables, ClearingOneGraphsCacheKeepsAnothers)
{
    Graph a, b;
    expand(&a, "[10 * 2]");
    expand(&b, "[10 * 3]");
    ASSERT_EQ(sent().size(), 2u);
    // Only a's cache is cleared: b answers from its cache, and a sends again.
    gotvar_go_clear_expression_cache(&a);
    sent().clear();
    EXPECT_EQ(expand(&b, "[10 * 3]"), "30");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(expand(&a, "[10 * 2]"), "20");
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(TextVariables, OverflowGivesAsterisks)
{
    Graph g;
    // 70 copies of a 60-character value make 4200 characters, which the test expects to overflow
    // the expanded buffer.
    gotvar_go_set_name_value(&g, "%BIG", std::string(60, 'b').c_str());
    std::string text;
    for (int i = 0; i < 70; i++)
        text += "[%BIG]";
    int ok = 1;
    std::string failed;
    const std::string out = expand(&g, text.c_str(), &ok, &failed);
    EXPECT_EQ(ok, 0);
    // On overflow the whole output becomes asterisks of the buffer's full length, and no failing
    // expression is reported.
    EXPECT_EQ(out, std::string(GOTVAR_EXPANDED, '*'));
    EXPECT_EQ(failed, "(none)");
    // An expression one character longer than GOTVAR_EXPRESSION is refused before anything is
    // sent.
    const std::string long_expression = "[" + std::string(GOTVAR_EXPRESSION + 1, '1') + "]";
    expand(&g, long_expression.c_str(), &ok);
    EXPECT_EQ(ok, 0) << "too long to send";
    EXPECT_TRUE(sent().empty());
}

TEST_F(TextVariables, AnEvaluationInsideAWaitSendsNothing)
{
    Graph g;
    // The inner text is expanded from inside the outer query, through watching_querym.
    nested_text = "inner [3 + 4]";
    EXPECT_EQ(expand(&g, "outer [1 + 1]"), "outer 2");
    EXPECT_EQ(nested_ok, 1);
    // Inside the wait, the inner expression comes back as bare text without brackets, counts as a
    // success, and sends no second query.
    EXPECT_EQ(nested_result, "inner 3 + 4") << "the expression as text";
    EXPECT_EQ(sent(), (std::vector<std::string>{"PRINT 1 + 1"}));
    EXPECT_TRUE(gokit::boxes().empty());
}

TEST_F(TextVariables, DateLimitsMatchTheReadersDates)
{
    // 1 July 2024: summer time in the zone below.
    qymgr_qy_query("CREATE VAR JULY UNIXDATE(1719792000)", QY_NOWAIT, QY_SIMPLE, QY_WARN);
    qymgr_qy_query("CREATE VAR NOON UNIXTIME(45000)", QY_NOWAIT, QY_SIMPLE, QY_WARN);
    const char *old_tz = getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    // The second zone is in summer time on 1 July, so a wrong offset would show in the comparison
    // below.
    for (const char *tz : {"UTC0", "GMT0BST,M3.5.0/1,M10.5.0"}) {
        SCOPED_TRACE(tz);
        setenv("TZ", tz, 1);
        tzset();
        Graph g;
        goprop_go_set_property(&g, GP_XMAXIMUM, 0, "july");
        sent().clear();
        const double *v = static_cast<const double *>(goprop_go_property(&g, GP_XMAXIMUM, 0, 1));
        ASSERT_NE(v, nullptr);
        // A date variable takes two queries: its value, then its TD form.
        EXPECT_EQ(sent(), (std::vector<std::string>{"PRINT JULY", "PRINT TD(JULY)"}));
        const int d = gokit::load({gokit::col(DOZ_T_DATE), gokit::col(DOZ_T_REAL)},
                                  {{gokit::ymd(2024, 7, 1), gokit::num(1)}}, 1);
        GoTuple t{};
        t.dataset = d;
        goprop_triple_reader(&t);
        ASSERT_NE(t.x, nullptr);
        // The limit must equal what the reader gives for a date cell on the same day in the
        // current zone.
        EXPECT_EQ(*v, *t.x);
        EXPECT_EQ(*v, double(un_ctime(2024, 7, 1, 0, 0, 0, 2)));
        double n = 0;
        ASSERT_EQ(gotvar_go_eval_real(&g, "noon", &n), 1);
        // 45000 seconds is 12.5 hours, 12:30:00, placed on 29 February 1980 as the time column is.
        EXPECT_EQ(n, double(un_ctime(1980, 2, 29, 12, 30, 0, 2)));
        // The cache is cleared so the next zone evaluates the limit again.
        gotvar_go_clear_expression_cache(nullptr);
    }
    // The caller's TZ is put back, or removed if it was unset, and tzset is called again.
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
