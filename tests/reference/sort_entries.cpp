// SPDX-License-Identifier: MIT
#include "german_order.h"

#include <utility>

void swap_entries(std::vector<std::string>& entries, int first_slot, int second_slot) {
    std::swap(entries[first_slot], entries[second_slot]);
}

void sort_entries(std::vector<std::string>& entries, int first, int last, line_comparison compare) {
    // Recursion goes into the shorter part and the longer one is sorted by the
    // loop, so no input can exhaust the stack; the parts are disjoint, so the
    // order in which they are sorted does not change the result.
    while (first < last) {
        swap_entries(entries, first, first + (last - first) / 2);
        const char* pivot = entries[first].c_str();
        int last_below = first;
        for (int i = first + 1; i <= last; ++i) {
            if (compare(entries[i].c_str(), pivot) < 0) swap_entries(entries, ++last_below, i);
        }
        swap_entries(entries, first, last_below);
        if (last_below - first < last - last_below) {
            sort_entries(entries, first, last_below - 1, compare);
            first = last_below + 1;
        } else {
            sort_entries(entries, last_below + 1, last, compare);
            last = last_below - 1;
        }
    }
}
