// SPDX-License-Identifier: MIT
// Internal to collate: the first part of the sort, ranking.
//
// The ranking's words (rank_entries.cpp, reading_against_lead.h):
//  - member: an entry while it is ranked, with its cursor (weights.h), its
//    head and whether its weights have ended;
//  - head: a member's next 32 weights from its cursor, one level, held as
//    four numbers that compare as the weights do;
//  - tied: a group of members whose weights agree up to their cursors, to
//    be ordered by what follows;
//  - lead: under -d, the member of a tied group with the most text left,
//    put first, from whose key the others' keys are found to part;
//  - parted: a group just parted from its lead, which heads order next;
//  - fresh: a place from which weighing can start anew, since no character
//    of the weighing straddles it;
//  - taken: of the character at a cursor, the bytes of its sort form (under
//    -d, of its key) already weighed;
//  - reach: one past the last byte that reading an element looked at
//    (reading_order.h).
// compare_lines and the comparisons beside it are the definition of the
// order, in tests/reference/; the program does not link them.
#ifndef KALMUNEX_COLLATE_RANK_ENTRIES_H
#define KALMUNEX_COLLATE_RANK_ENTRIES_H

#include <cstddef>
#include <span>
#include <vector>

#include "collate/collate.h"

// What the entries are ranked by.
enum class rank_by {
    plain,      // compare_lines (tests/reference/)
    utf8,       // compare_lines of the sort forms (-u)
    reading,    // the first level of -d (reading_order.h)
    raw_bytes,  // the bytes, unsigned, a shorter line before a longer one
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

// How many times a member has been weighed for a level or walked against a
// lead, for the tests that bound the ranking's work: the copy of collate
// built for them counts (weights.h), the program does not.
#ifdef KALMUNEX_COUNT_WEIGHING
inline std::size_t member_levels = 0;
#endif

#endif
