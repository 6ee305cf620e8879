// SPDX-License-Identifier: MIT
// The arrangement that gives the middle-pivot quicksort its worst case.
#ifndef KALMUNEX_TESTS_QUICKSORT_KILLER_H
#define KALMUNEX_TESTS_QUICKSORT_KILLER_H

#include <cstddef>
#include <utility>
#include <vector>

// Ordinals for `count` slots such that every middle slot holds its range's
// least ordinal (or, with `greatest`, its only greatest), so that each
// partition puts one slot in place.  Made by running the partitions on slots
// and handing out the ordinals in order as the pivots are chosen; the
// ordinal 0 is there twice, so that the table has equal entries.
inline std::vector<int> quicksort_killer(std::size_t count, bool greatest) {
    std::vector<std::size_t> slot_at(count);
    for (std::size_t i = 0; i < count; ++i) slot_at[i] = i;
    std::vector<int> ordinal_of_slot(count);
    std::size_t first = 0;
    std::size_t last = count - 1;
    for (std::size_t next = 0; first < last; ++next) {
        std::size_t middle = first + (last - first) / 2;
        std::swap(slot_at[first], slot_at[middle]);
        if (greatest) {
            ordinal_of_slot[slot_at[first]] = static_cast<int>(count - 1 - next);
            std::swap(slot_at[first], slot_at[last]);
            --last;
        } else {
            ordinal_of_slot[slot_at[first]] = static_cast<int>(next);
            ++first;
        }
    }
    ordinal_of_slot[slot_at[first]] = greatest ? 0 : static_cast<int>(count - 1);
    for (int& ordinal : ordinal_of_slot)
        if (ordinal == 1) ordinal = 0;
    return ordinal_of_slot;
}

#endif
