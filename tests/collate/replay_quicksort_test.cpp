// SPDX-License-Identifier: MIT
// The replay: the quicksort's permutation from the ordinals alone.
#include "replay_quicksort.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "german_order.h"
#include "quicksort_killer.h"

namespace {

struct slot {
    int ordinal;
    int entry;
};

std::vector<int> replayed_permutation(const std::vector<int>& ordinals) {
    std::vector<slot> slots;
    for (std::size_t i = 0; i < ordinals.size(); ++i)
        slots.push_back({ordinals[i], static_cast<int>(i)});
    replay_quicksort(std::span(slots));
    std::vector<int> entries;
    for (const slot& s : slots) entries.push_back(s.entry);
    return entries;
}

// The ten weightless characters stand for the ten digits of a slot's index.
const std::string weightless_digits = " '-@\\^`{}~";

// The permutation that sort_entries leaves on lines that order as the
// ordinals do: six digits each (digits rank in their order), with the
// slot's index behind them in weightless characters.
std::vector<int> plain_permutation(const std::vector<int>& ordinals) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < ordinals.size(); ++i) {
        std::string digits = std::to_string(1000000 + ordinals[i]).substr(1);
        for (char d : std::to_string(i)) digits += weightless_digits[d - '0'];
        lines.push_back(digits);
    }
    sort_entries(lines, 0, static_cast<int>(lines.size()) - 1, compare_lines);
    std::vector<int> entries;
    for (const std::string& line : lines) {
        int index = 0;
        for (char c : line.substr(6))
            index = 10 * index + static_cast<int>(weightless_digits.find(c));
        entries.push_back(index);
    }
    return entries;
}

TEST(ReplayQuicksort, GivesThePlainQuicksortsPermutation) {
    std::vector<std::vector<int>> tables = {
        {},
        {7},
        {0, 0, 0},        // E2, E1, E3
        {0, 0, 0, 0, 0},  // E3, E1, E4, E2, E5
        {3, 2, 1, 0},
        {0, 1, 2, 3, 4, 5},
        {1, 0, 1, 0, 1, 0, 1},
        quicksort_killer(300, false),
        quicksort_killer(300, true),
    };
    std::mt19937 random(20261218);
    for (int round = 0; round < 500; ++round) {
        std::vector<int> ordinals(random() % 200);
        int distinct = 1 + static_cast<int>(random() % 6);  // few: many ties
        for (int& ordinal : ordinals) ordinal = static_cast<int>(random() % distinct);
        tables.push_back(ordinals);
    }
    for (const std::vector<int>& ordinals : tables)
        ASSERT_EQ(replayed_permutation(ordinals), plain_permutation(ordinals))
            << ordinals.size() << " slots";
}

std::size_t comparisons = 0;

struct counted {
    int value;
    friend bool operator<(counted a, counted b) {
        ++comparisons;
        return a.value < b.value;
    }
    friend bool operator==(counted a, counted b) {
        ++comparisons;
        return a.value == b.value;
    }
};

struct counted_slot {
    counted ordinal;
    int entry;
};

std::size_t count_comparisons(const std::vector<int>& ordinals) {
    std::vector<counted_slot> slots;
    for (std::size_t i = 0; i < ordinals.size(); ++i)
        slots.push_back({{ordinals[i]}, static_cast<int>(i)});
    comparisons = 0;
    replay_quicksort(std::span(slots));
    return comparisons;
}

// The plain quicksort takes about n * n / 2 comparisons on each of these
// (5 * 10^7 for 10000 slots); the replay takes a few for each slot, and a
// sort of the ordinals once.
TEST(ReplayQuicksort, NoArrangementMakesItQuadratic) {
    const std::size_t count = 10000;
    std::vector<int> groups(count);
    for (std::size_t i = 0; i < count; ++i) groups[i] = static_cast<int>(i % 20);
    const struct {
        const char* name;
        std::vector<int> ordinals;
        std::size_t bound;
    } cases[] = {
        {"all equal", std::vector<int>(count, 0), 50 * count},
        {"20 groups of equal", groups, 50 * count},
        {"least pivots", quicksort_killer(count, false), 50 * count},
        {"greatest pivots", quicksort_killer(count, true), 50 * count},
    };
    for (const auto& test : cases)
        EXPECT_LE(count_comparisons(test.ordinals), test.bound) << test.name;
}

}  // namespace
