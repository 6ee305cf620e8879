#include <algorithm>
#include <numeric>
#include <utility>

#include "collate/collate.h"

// The same quicksort as sort_entries, run on each entry's rank among the
// distinct weights instead of its text, so that a comparison costs one integer
// test.  The permutation depends only on the signs of the comparisons, so it is
// the one sort_entries gives with compare_lines.

namespace {

struct ranked_slot {
    int rank;
    int entry;
};

// Dense ranks: equal weights share a rank, and ranks order as weights do.
std::vector<ranked_slot> rank_entries(const std::vector<std::string>& entries) {
    int count = static_cast<int>(entries.size());
    std::vector<std::string> weights(entries.size());
    for (int i = 0; i < count; ++i) weights[i] = weigh_line(entries[i].c_str());

    std::vector<int> by_weight(entries.size());
    std::iota(by_weight.begin(), by_weight.end(), 0);
    std::sort(by_weight.begin(), by_weight.end(),
              [&](int a, int b) { return compare_weights(weights[a], weights[b]) < 0; });

    std::vector<ranked_slot> slots(entries.size());
    int rank = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0 && compare_weights(weights[by_weight[k - 1]], weights[by_weight[k]]) != 0) ++rank;
        slots[by_weight[k]] = ranked_slot{rank, by_weight[k]};
    }
    return slots;
}

// `least_count` slots of the range hold its least rank `least_rank` (0 slots
// when that is not known).  A pivot of the least rank has nothing below it, so
// its partition would only move it to the front: that step costs nothing here.
// This keeps entries that weigh the same from costing a comparison per pair.
void sort_ranked(std::vector<ranked_slot>& slots, int first, int last, int least_rank,
                 int least_count) {
    while (first < last) {
        int middle = first + (last - first) / 2;
        if (least_count > 0 && slots[middle].rank == least_rank) {
            std::swap(slots[first], slots[middle]);
            ++first;
            --least_count;
            continue;
        }
        std::swap(slots[first], slots[middle]);
        int pivot = slots[first].rank;
        int last_below = first;
        int equal_to_pivot = 0;
        for (int i = first + 1; i <= last; ++i) {
            if (slots[i].rank < pivot) {
                std::swap(slots[++last_below], slots[i]);
            } else if (slots[i].rank == pivot) {
                ++equal_to_pivot;
            }
        }
        std::swap(slots[first], slots[last_below]);
        // Everything above the pivot's place ranks at least as high as the pivot.
        if (last_below - first < last - last_below) {
            sort_ranked(slots, first, last_below - 1, 0, 0);
            first = last_below + 1;
            least_rank = pivot;
            least_count = equal_to_pivot;
        } else {
            sort_ranked(slots, last_below + 1, last, pivot, equal_to_pivot);
            last = last_below - 1;
            least_count = 0;
        }
    }
}

}  // namespace

void sort_entries_in_german_order(std::vector<std::string>& entries) {
    std::vector<ranked_slot> slots = rank_entries(entries);
    sort_ranked(slots, 0, static_cast<int>(slots.size()) - 1, 0, 0);
    std::vector<std::string> sorted;
    sorted.reserve(entries.size());
    for (const ranked_slot& slot : slots) sorted.push_back(std::move(entries[slot.entry]));
    entries = std::move(sorted);
}
