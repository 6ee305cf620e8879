// SPDX-License-Identifier: MIT
// Internal to collate: the second part of the sort, the replay.
#ifndef KALMUNEX_COLLATE_REPLAY_QUICKSORT_H
#define KALMUNEX_COLLATE_REPLAY_QUICKSORT_H

#include <algorithm>
#include <cassert>
#include <span>
#include <utility>
#include <vector>

// Leaves `slots` in the permutation that the program's quicksort (the middle
// slot as pivot, one partition walk from the left, ties kept right of the
// pivot) gives when it compares the slots by their `ordinal`s, and uses
// nothing of them but the ordinals' order.  That permutation depends only on
// the signs of the comparisons, so with ordinals from rank_entries it is the
// one the quicksort gives with compare_lines (tests/reference/).
//
// A partition whose pivot holds its range's least ordinal moves nothing but
// the pivot to the front; one whose pivot is the range's only greatest moves
// the pivot to the back and the last slot to the front.  Both are taken
// without a scan once the range's ordinals are known in order, which they are
// from the second such partition in a row on: the pivot then leaves the
// range, which loses its least or its greatest ordinal.  So equal entries
// cost a step each, not a comparison per pair, and no arrangement makes the
// replay quadratic by feeding it such pivots.
//
// Templated on the slot so that tests can count the comparisons it makes.
// May throw std::bad_alloc.
template <typename Slot>
void replay_quicksort(std::span<Slot> slots) {
    using ordinal_type = decltype(Slot::ordinal);
    // The recursion goes into the shorter part and the loop sorts the longer
    // one, so the depth stays logarithmic; the parts are disjoint, so the
    // order in which they are sorted does not change the result.
    std::size_t first = 0;
    std::size_t last = slots.size();
    if (last < 2) return;
    --last;
    std::vector<ordinal_type> in_order;  // the range's ordinals, sorted, once known
    std::size_t least = 0;               // in_order[least..greatest] is the range
    std::size_t greatest = 0;
    int plain_partitions = 0;  // in a row, pivot least or only greatest
    while (first < last) {
        std::size_t middle = first + (last - first) / 2;
        std::swap(slots[first], slots[middle]);
        const ordinal_type pivot = slots[first].ordinal;
        if (!in_order.empty()) {
            assert(greatest - least == last - first);  // one known ordinal for each slot
            if (pivot == in_order[least]) {
                ++least;
                ++first;
                continue;
            }
            if (pivot == in_order[greatest] && !(in_order[greatest - 1] == pivot)) {
                --greatest;
                std::swap(slots[first], slots[last]);
                --last;
                continue;
            }
        }
        std::size_t last_below = first;
        bool pivot_repeats = false;
        for (std::size_t i = first + 1; i <= last; ++i) {
            if (slots[i].ordinal < pivot) {
                std::swap(slots[++last_below], slots[i]);
            } else if (slots[i].ordinal == pivot) {
                pivot_repeats = true;
            }
        }
        std::swap(slots[first], slots[last_below]);
        bool plain = last_below == first || (last_below == last && !pivot_repeats);
        if (last_below - first < last - last_below) {
            replay_quicksort(slots.subspan(first, last_below - first));
            first = last_below + 1;
        } else {
            replay_quicksort(slots.subspan(last_below + 1, last - last_below));
            if (last_below == 0) return;
            last = last_below - 1;
        }
        in_order.clear();
        plain_partitions = plain ? plain_partitions + 1 : 0;
        if (plain_partitions >= 2 && first < last) {
            for (std::size_t i = first; i <= last; ++i) in_order.push_back(slots[i].ordinal);
            std::sort(in_order.begin(), in_order.end());
            least = 0;
            greatest = in_order.size() - 1;
        }
    }
}

#endif
