// The categories of a bar graph's category axis, merged over its series
// (see gocateg.h).

#include "gocateg.h"

#include "dsmgr.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace {

// One row's category as read: a number or a text, and the how-manieth time
// the series has it (0 the first).
struct Key {
    bool none = false;  // a number that is none (NaN, an infinity): no category
    bool is_text = false;
    double value = 0;
    std::string text;
    int repeat = 0;
    bool operator<(const Key &o) const
    {
        return std::tie(is_text, value, text, repeat) < std::tie(o.is_text, o.value, o.text, o.repeat);
    }
};

struct Series {
    std::vector<Key> all;    // every row with a category, its value there or not (and the
                             // rows drawn whose category is none)
    std::vector<Key> drawn;  // the rows the bar kinds draw (no value missing)
    std::vector<size_t> drawn_at;  // where each drawn row stands in `all`
    bool spread = false;     // a dataset of another shape: spread over the axis
};

GoTupleReader reader_of(GoGraph *graph)
{
    const GoClass *cls = gomain_go_class(graph);
    auto reader = reinterpret_cast<GoTupleReader>(
        goprop_go_property(graph, GP_DATAFUNC, cls ? cls->datafunc_qualifier : 0, 0));
    return reader ? reader : goprop_triple_reader;
}

// Counts each key's repeats within its list; `by_value` leaves them all 0
// (categories standing at their numbers are one a number).
void count_repeats(std::vector<Key> &keys, bool by_value)
{
    std::map<Key, int> seen;
    for (Key &k : keys) {
        k.repeat = 0;
        if (by_value || k.none)
            continue;
        k.repeat = seen[k]++;
    }
}

Series read_series(GoGraph *graph, int d, bool on_y)
{
    Series s;
    const GoTupleReader reader = reader_of(graph);
    GoTuple t{};
    t.dataset = d;
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    for (;; goprop_go_next_point(&t)) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        const double *v = on_y ? t.y : t.x;
        const char *text = on_y ? t.ytext : t.xtext;
        Key k;
        if (text) {
            k.is_text = true;
            k.text = text;
        } else if (v && std::isfinite(*v)) {
            k.value = *v;
        } else if (goprop_null_tuple(&t)) {
            continue;
        } else {
            // A row the bar kinds count as a point but that stands nowhere
            // on the axis: left out as a missing value is, every later row
            // keeping its own category.
            k.none = true;
        }
        s.all.push_back(k);
        if (!goprop_null_tuple(&t)) {
            s.drawn.push_back(k);
            s.drawn_at.push_back(s.all.size() - 1);
        }
    }
    goprop_go_tuple_autoinc(was);
    return s;
}

// Whether every series' numbers rise (direction 1) or fall (-1) from row
// to row, equal neighbours allowed; 0 for neither, or texts.
int common_order(const std::vector<Series> &series, bool drawn)
{
    bool rising = true, falling = true;
    for (const Series &s : series) {
        const std::vector<Key> &keys = drawn ? s.drawn : s.all;
        const Key *previous = nullptr;
        for (const Key &k : keys) {
            if (k.none)
                continue;
            if (k.is_text)
                return 0;
            if (previous) {
                rising = rising && k.value >= previous->value;
                falling = falling && k.value <= previous->value;
            }
            previous = &k;
        }
    }
    return rising ? 1 : falling ? -1 : 0;
}

// The categories of every series merged: each key once, as often as the
// series that has it most.  Numbers that rise (fall) in every series come
// rising (falling), so that a category missing from the first series
// stands between its neighbours; otherwise the categories come in the
// order the series meet them, the first series' first.
std::vector<Key> merged(std::vector<Series> &series, bool drawn, bool by_value)
{
    std::vector<Key> out;
    std::map<Key, bool> have;
    for (Series &s : series) {
        if (s.spread)
            continue;
        std::vector<Key> &keys = drawn ? s.drawn : s.all;
        count_repeats(keys, by_value);
        for (const Key &k : keys)
            if (!k.none && !have[k]) {
                have[k] = true;
                out.push_back(k);
            }
    }
    const int order = common_order(series, drawn);
    if (order != 0)
        std::stable_sort(out.begin(), out.end(), [&](const Key &a, const Key &b) {
            if (a.value != b.value)
                return order > 0 ? a.value < b.value : a.value > b.value;
            return a.repeat < b.repeat;
        });
    return out;
}

// Numbers that rise by one step from category to category stand at their
// numbers on the axis (1 to 5, years), where a division is a category.
bool in_step(const std::vector<Key> &keys)
{
    for (const Key &k : keys)
        if (k.is_text)
            return false;
    if (keys.size() < 2)
        return true;
    const double step = (keys.back().value - keys.front().value) / static_cast<double>(keys.size() - 1);
    if (!(step > 0) || !std::isfinite(step))
        return false;
    for (size_t i = 1; i < keys.size(); i++)
        if (std::fabs(keys[i].value - keys[i - 1].value - step) > step * 1e-6)
            return false;
    return true;
}

// Each drawn point's how-manieth row of its series in its category, and
// the most rows a series has in one category (more than one only where
// categories stand at their numbers on a logarithmic axis, which takes a
// number once).
void count_columns(GoCategories &c)
{
    c.nth.clear();
    c.most.clear();
    for (const std::vector<int> &of : c.of) {
        std::map<int, int> seen;
        std::vector<int> nth;
        int most = 1;
        for (int k : of) {
            const int n = k >= 0 ? seen[k]++ : 0;
            nth.push_back(n);
            most = std::max(most, n + 1);
        }
        c.nth.push_back(std::move(nth));
        c.most.push_back(most);
    }
}

bool all_positive_numbers(const std::vector<Key> &keys)
{
    if (keys.empty())
        return false;
    for (const Key &k : keys)
        if (k.is_text || !(k.value > 0))
            return false;
    return true;
}

}  // namespace

bool gocateg_used(const GoGraph *graph) { return graph && (graph->kind == GK_BAR || graph->kind == GK_HBAR); }

GoCategories gocateg_of(GoGraph *graph, bool on_y, bool logarithmic)
{
    GoCategories c;
    if (!graph || graph->first < 0 || graph->last < graph->first)
        return c;
    std::vector<Series> series;
    const int first_character = dsmgr_ds_character(graph->first);
    for (int d = graph->first; d <= graph->last; d++) {
        const int ch = dsmgr_ds_character(d);
        Series s;
        if (ch != first_character || ch <= 0)
            s.spread = true;
        else
            s = read_series(graph, d, on_y);
        series.push_back(std::move(s));
    }
    std::vector<Key> list;
    const std::vector<Key> all = merged(series, false, false);
    if (logarithmic && all_positive_numbers(all)) {
        c.place = GoCategories::LOG_NUMBERS;
        list = merged(series, true, true);
        std::sort(list.begin(), list.end(), [](const Key &a, const Key &b) { return a.value < b.value; });
        double gap = 1;
        for (size_t i = 1; i < list.size(); i++)
            gap = std::min(gap, std::log10(list[i].value) - std::log10(list[i - 1].value));
        c.log_half = gap > 0 ? gap / 2 : 0.5;
    } else if (!on_y && in_step(all)) {
        c.place = GoCategories::NUMBERS;
        list = all;
    } else {
        // Vertical bars keep a row's slot when its value is missing (an
        // empty slot beside its label); horizontal bars leave it out.
        c.place = GoCategories::SLOTS;
        list = merged(series, on_y, false);
    }
    const bool by_value = c.place != GoCategories::SLOTS;
    const bool from_all = c.place == GoCategories::NUMBERS || (c.place == GoCategories::SLOTS && !on_y);
    std::map<Key, int> index;
    for (const Key &k : list) {
        index.emplace(k, static_cast<int>(c.list.size()));
        c.list.push_back({k.value, k.text, k.is_text, k.repeat});
    }
    for (Series &s : series) {
        std::vector<int> of;
        if (!s.spread) {
            count_repeats(from_all ? s.all : s.drawn, by_value);
            for (size_t j = 0; j < s.drawn.size(); j++) {
                const Key &k = from_all ? s.all[s.drawn_at[j]] : s.drawn[j];
                const auto at = k.none ? index.end() : index.find(k);
                of.push_back(at == index.end() ? -1 : at->second);
            }
        }
        c.of.push_back(std::move(of));
    }
    count_columns(c);
    return c;
}

int gocateg_nth_of_point(const GoCategories &c, const GoGraph *graph, int d, long index)
{
    if (!graph || d < graph->first || index < 0)
        return 0;
    const size_t q = static_cast<size_t>(d - graph->first);
    if (q >= c.nth.size() || static_cast<size_t>(index) >= c.nth[q].size())
        return 0;
    return c.nth[q][static_cast<size_t>(index)];
}

int gocateg_most(const GoCategories &c, const GoGraph *graph, int d)
{
    if (!graph || d < graph->first)
        return 1;
    const size_t q = static_cast<size_t>(d - graph->first);
    return q < c.most.size() ? c.most[q] : 1;
}

int gocateg_of_point(const GoCategories &c, const GoGraph *graph, int d, long index)
{
    if (!graph || d < graph->first || index < 0)
        return -1;
    const size_t q = static_cast<size_t>(d - graph->first);
    if (q >= c.of.size() || static_cast<size_t>(index) >= c.of[q].size())
        return -1;
    return c.of[q][static_cast<size_t>(index)];
}

double gocateg_position(const GoCategories &c, size_t i)
{
    if (i >= c.list.size())
        return NAN;
    return c.place == GoCategories::SLOTS ? static_cast<double>(i) : c.list[i].value;
}

bool gocateg_slot(const GoCategories &c, size_t i, GoAxisBlock *axis, double shift, double *lo, double *hi)
{
    if (i >= c.list.size() || !axis)
        return false;
    const ScaleProc f = scale_GGetForwardScaleProc(&axis->scale);
    auto through = [&](double v) { return f ? f(v) : v; };
    const double at = gocateg_position(c, i);
    if (c.place == GoCategories::LOG_NUMBERS) {
        // Centred on its number, half a slot of decades either side.
        const double centre = through(at), decade = through(10.0) - through(1.0);
        *lo = centre - c.log_half * decade;
        *hi = centre + c.log_half * decade;
    } else {
        *lo = through(at);
        *hi = through(at + 2 * shift);
    }
    return std::isfinite(*lo) && std::isfinite(*hi);
}
