#include "collate/collate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "collate/collation_tables.h"

// The same quicksort as sort_entries, run on each entry's rank among the
// distinct weights instead of its text, so that a comparison costs one integer
// test.  The permutation depends only on the signs of the comparisons, so it is
// the one sort_entries gives with compare_lines.

namespace {

struct ranked_slot {
    int rank;
    int entry;
};

// The first 32 weights of an entry as four numbers that compare as the
// weights do; most entries differ there.
constexpr std::size_t head_length = 32;

struct weight_head {
    std::array<std::uint64_t, head_length / 8> parts;
    bool whole;  // the entry has no weights beyond these
    int entry;
};

// Eight weights as one number, the first in the top byte.
std::uint64_t read_part(const unsigned char* weights) {
    std::uint64_t part = 0;
    for (int i = 0; i < 8; ++i) part = part << 8 | weights[i];
    return part;
}

weight_head make_head(const std::string& entry, int index) {
    unsigned char weights[head_length + 2];
    std::size_t count = write_weights(entry.c_str(), reinterpret_cast<char*>(weights), head_length);
    // Missing weights are zero weights, as compare_weights continues a
    // shorter entry.
    if (count < head_length)
        std::memset(weights + count, collation_detail::zero_weight, head_length - count);
    weight_head head{{}, count <= head_length, index};
    for (std::size_t part = 0; part < head.parts.size(); ++part)
        head.parts[part] = read_part(weights + 8 * part);
    return head;
}

int compare_parts(const weight_head& a, const weight_head& b) {
    for (std::size_t part = 0; part < a.parts.size(); ++part) {
        if (a.parts[part] != b.parts[part]) return a.parts[part] < b.parts[part] ? -1 : 1;
    }
    return 0;
}

// Dense ranks: equal weights share a rank, and ranks order as weights do.
std::vector<ranked_slot> rank_entries(const std::vector<std::string>& entries) {
    std::vector<weight_head> heads;
    heads.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        heads.push_back(make_head(entries[i], static_cast<int>(i)));

    // Entries whose heads are equal compare by all their weights, each
    // weighed once, when first needed, and kept one after the other.
    std::string tail_weights;
    std::vector<std::pair<std::size_t, std::size_t>> weights_span;  // begin, length
    auto weigh = [&](int entry) {
        if (weights_span.empty()) weights_span.assign(entries.size(), {0, std::string::npos});
        auto& [begin, length] = weights_span[entry];
        if (length != std::string::npos) return;
        begin = tail_weights.size();
        length = append_weights(tail_weights, entries[entry].c_str());
    };
    auto compare_tails = [&](int a, int b) {
        weigh(a);
        weigh(b);  // may move tail_weights: views only after both
        std::string_view all(tail_weights);
        return compare_weights(all.substr(weights_span[a].first, weights_span[a].second),
                               all.substr(weights_span[b].first, weights_span[b].second));
    };
    auto compare_heads = [&](const weight_head& a, const weight_head& b) {
        if (int order = compare_parts(a, b); order != 0) return order;
        if (a.whole && b.whole) return 0;
        return compare_tails(a.entry, b.entry);
    };
    std::sort(heads.begin(), heads.end(),
              [&](const weight_head& a, const weight_head& b) { return compare_heads(a, b) < 0; });

    std::vector<ranked_slot> slots(entries.size());
    int rank = 0;
    for (std::size_t k = 0; k < heads.size(); ++k) {
        if (k > 0 && compare_heads(heads[k - 1], heads[k]) != 0) ++rank;
        slots[heads[k].entry] = ranked_slot{rank, heads[k].entry};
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
    int distinct = 0;
    for (const ranked_slot& slot : slots) distinct = std::max(distinct, slot.rank + 1);
    if (distinct == static_cast<int>(slots.size())) {
        // No two entries weigh the same: every sort leaves the one order.
        std::vector<ranked_slot> by_rank(slots.size());
        for (const ranked_slot& slot : slots) by_rank[slot.rank] = slot;
        slots = std::move(by_rank);
    } else {
        sort_ranked(slots, 0, static_cast<int>(slots.size()) - 1, 0, 0);
    }
    // Move each entry to its place, following the cycles of the permutation.
    std::vector<int> place(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) place[slots[i].entry] = static_cast<int>(i);
    for (int i = 0; i < static_cast<int>(place.size()); ++i) {
        while (place[i] != i) {
            int target = place[i];
            std::swap(entries[i], entries[target]);
            std::swap(place[i], place[target]);
        }
    }
}
