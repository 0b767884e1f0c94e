// The store of the graphs' device-ready points (see gokeep.h): a few
// surfaces, the newest last, within GO_KEEP_POINTS points in all.

#include "gokeep.h"

#include <vector>

namespace {

struct Kept {
    const GoGraph *graph;
    GoKeepKey key;
    GSurface *surface;
    GoKeepState state;
    long points;
};

// Kept for the process's life (never destroyed at exit, so that what it
// holds at the end stays reachable rather than lost).
std::vector<Kept> &store = *new std::vector<Kept>;
long kept_points = 0;

void drop(size_t i)
{
    gsurf_GDestroySurface(store[i].surface);
    kept_points -= store[i].points;
    store.erase(store.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace

GSurface *gokeep_go_find(const GoGraph *graph, const GoKeepKey &key, GoKeepState *state)
{
    for (Kept &k : store)
        if (k.graph == graph && k.key == key) {
            if (state)
                *state = k.state;
            return k.surface;
        }
    return nullptr;
}

bool gokeep_go_keep(const GoGraph *graph, const GoKeepKey &key, GSurface *surface, const GoKeepState &state)
{
    if (!graph || !surface)
        return false;
    // What the graph kept of the same dataset is out of date now.
    for (size_t i = store.size(); i-- > 0;)
        if (store[i].graph == graph && store[i].key.dataset == key.dataset && store[i].surface != surface)
            drop(i);
    const long points = static_cast<long>(surface->total);
    if (points > GO_KEEP_POINTS)
        return false;
    while (!store.empty() && kept_points + points > GO_KEEP_POINTS)
        drop(0);
    store.push_back(Kept{graph, key, surface, state, points});
    kept_points += points;
    return true;
}

void gokeep_go_drop(const GoGraph *graph, int dataset)
{
    for (size_t i = store.size(); i-- > 0;)
        if (store[i].graph == graph && store[i].key.dataset == dataset)
            drop(i);
}

void gokeep_go_forget(const GoGraph *graph)
{
    for (size_t i = store.size(); i-- > 0;)
        if (!graph || store[i].graph == graph)
            drop(i);
}
