// The graph kinds, by the number a graph's kind holds.
enum GoKind : int32_t {
    GK_LINE = 0, GK_SCATTER = 1,  // GK_BAR = 5,
    GK_PIE = 2,
    GK_KINDS = 3
};
