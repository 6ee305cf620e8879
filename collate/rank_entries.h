// Internal to collate: the first part of the sort, ranking.
#ifndef KALMUNEX_COLLATE_RANK_ENTRIES_H
#define KALMUNEX_COLLATE_RANK_ENTRIES_H

#include <span>
#include <vector>

#include "collate/collate.h"

// What the entries are ranked by.
enum class rank_by {
    weights,       // compare_lines
    utf8_weights,  // compare_lines of the sort forms (-u)
    reading,       // the first level of -d (reading_order.h)
    bytes,         // the bytes, unsigned, a shorter line before a longer one
};

// Gives each entry its ordinal among the entries' distinct keys: ordinals
// order exactly as the entries compare by `by` (by compare_lines, for
// instance), and two entries have the same ordinal exactly when they compare
// equal.  Ordinals run from 0 without gaps.  An entry is a span over its
// text, which a NUL or a newline follows in memory.
//
// The work is bounded by the entries' size times a logarithmic factor on
// every arrangement of ties.  May throw std::bad_alloc.
std::vector<int> rank_entries(const std::vector<std::span<char>>& entries, rank_by by);

#endif
