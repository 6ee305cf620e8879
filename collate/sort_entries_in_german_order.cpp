// SPDX-License-Identifier: MIT
#include "collate/collate.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <utility>
#include <vector>

#include "rank_entries.h"
#include "replay_quicksort.h"

// The sort in two parts: each entry's ordinal among the distinct weights,
// then the quicksort's permutation replayed on the ordinals, where a
// comparison costs one integer test.  Under -d the order is total, so that
// no permutation needs replaying: the entries are ranked by the first level
// of -d, ties by their -u weights, and ties again by their bytes.

namespace {

struct ordinal_slot {
    int ordinal;
    int entry;  // the entry's slot before the sort
};

// The order of the quicksort, from the entries' ordinals.
std::vector<int> quicksort_order(const std::vector<std::span<char>>& entries, rank_by by) {
    std::vector<int> ordinals = rank_entries(entries, by);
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
    std::vector<int> order;
    order.reserve(slots.size());
    for (const ordinal_slot& slot : slots) order.push_back(slot.entry);
    return order;
}

// The -d order of the entries `run` names, from `level` on: each level
// orders what the ones before left equal.
constexpr rank_by reading_levels[] = {rank_by::reading, rank_by::utf8, rank_by::raw_bytes};

// Whether the entries `run` names are all the same bytes: then no level
// can tell them apart, nor need to.
bool all_alike(const std::vector<std::span<char>>& entries, std::span<const int> run) {
    const std::span<char> first = entries[run.front()];
    return std::all_of(run.begin(), run.end(), [&](int entry) {
        const std::span<char> other = entries[entry];
        return std::equal(first.begin(), first.end(), other.begin(), other.end());
    });
}

void order_by_reading(const std::vector<std::span<char>>& entries, std::span<int> run,
                      std::size_t level) {
    if (run.size() < 2 || level == std::size(reading_levels)) return;
    if (level > 0 && all_alike(entries, run)) return;
    std::vector<std::span<char>> members;
    members.reserve(run.size());
    for (int entry : run) members.push_back(entries[entry]);
    std::vector<int> ordinals = rank_entries(members, reading_levels[level]);
    // The ordinals run from 0 without gaps: each group's place is counted.
    std::vector<std::size_t> group_start(run.size() + 1, 0);
    for (int ordinal : ordinals) {
        assert(ordinal >= 0 && static_cast<std::size_t>(ordinal) < run.size());
        ++group_start[static_cast<std::size_t>(ordinal) + 1];
    }
    for (std::size_t k = 1; k < group_start.size(); ++k) group_start[k] += group_start[k - 1];
    std::vector<int> ordered(run.size());
    std::vector<std::size_t> next(group_start.begin(), group_start.end() - 1);
    for (std::size_t i = 0; i < run.size(); ++i) ordered[next[ordinals[i]]++] = run[i];
    std::copy(ordered.begin(), ordered.end(), run.begin());
    for (std::size_t group = 0; group + 1 < group_start.size(); ++group) {
        std::size_t size = group_start[group + 1] - group_start[group];
        if (size > 1) order_by_reading(entries, run.subspan(group_start[group], size), level + 1);
    }
}

}  // namespace

void sort_entries_in_german_order(std::vector<std::span<char>>& entries, line_weighing weighing) {
    std::vector<int> order;
    if (weighing == line_weighing::reading) {
        order.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) order[i] = static_cast<int>(i);
        order_by_reading(entries, std::span(order), 0);
    } else {
        order = quicksort_order(entries,
                                weighing == line_weighing::utf8 ? rank_by::utf8 : rank_by::plain);
    }
    std::vector<std::span<char>> sorted;
    sorted.reserve(order.size());
    for (int entry : order) sorted.push_back(entries[entry]);
    entries = std::move(sorted);  // only now: a failure leaves the entries as they were
}
