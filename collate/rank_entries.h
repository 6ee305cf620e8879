// Internal to collate: the first part of the sort, ranking.
#ifndef KALMUNEX_COLLATE_RANK_ENTRIES_H
#define KALMUNEX_COLLATE_RANK_ENTRIES_H

#include <span>
#include <vector>

#include "collate/collate.h"

// Gives each entry its ordinal among the distinct weights of the entries:
// ordinals order exactly as compare_lines orders the entries (under
// line_weighing::utf8, as it orders their sort forms), and two entries have
// the same ordinal exactly when they weigh the same.  Ordinals run from 0
// without gaps.  An entry is a span over its text, which a NUL follows in
// memory.
//
// The work is bounded by the entries' size times a logarithmic factor on
// every arrangement of ties.  May throw std::bad_alloc.
std::vector<int> rank_entries(const std::vector<std::span<char>>& entries, line_weighing weighing);

#endif
