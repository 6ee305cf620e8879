#include "collate/collate.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "rank_entries.h"
#include "replay_quicksort.h"

// The sort in two parts: each entry's ordinal among the distinct weights,
// then the quicksort's permutation replayed on the ordinals, where a
// comparison costs one integer test.

namespace {

struct ordinal_slot {
    int ordinal;
    int entry;  // the entry's slot before the sort
};

}  // namespace

void sort_entries_in_german_order(std::vector<std::span<char>>& entries, line_weighing weighing) {
    std::vector<int> ordinals = rank_entries(entries, weighing);
    std::vector<ordinal_slot> slots(entries.size());
    int distinct = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        slots[i] = {ordinals[i], static_cast<int>(i)};
        distinct = std::max(distinct, ordinals[i] + 1);
    }
    if (distinct == static_cast<int>(slots.size())) {
        // No two entries weigh the same: every sort leaves the one order.
        for (std::size_t i = 0; i < entries.size(); ++i)
            slots[ordinals[i]] = {ordinals[i], static_cast<int>(i)};
    } else {
        replay_quicksort(std::span(slots));
    }
    std::vector<std::span<char>> sorted;
    sorted.reserve(slots.size());
    for (const ordinal_slot& slot : slots) sorted.push_back(entries[slot.entry]);
    entries = std::move(sorted);  // only now: a failure leaves the entries as they were
}
