#include "collate/collate.h"
#include "collate/german_order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "utf8_sort_form.h"
#include "weights.h"

// The quicksort of sort_entries, replayed on each entry's ordinal among the
// distinct weight strings instead of its text, so that a comparison costs one
// integer test.  The permutation depends only on the signs of the
// comparisons, so it is the one sort_entries gives with compare_lines.

namespace {

using collation_detail::zero_weight_byte;

struct ordinal_slot {
    int ordinal;  // equal weights share one; ordinals order as weights do
    int entry;    // the entry's slot before the sort
};

// The first 32 weight bytes of an entry as four numbers that compare as the
// weights do; most entries differ there.
constexpr std::size_t head_length = 32;

struct weight_head {
    std::array<std::uint64_t, head_length / 8> parts;
    bool whole;  // the entry has no weights beyond these
    int entry;
};

// Eight weight bytes as one number, the first in the top byte.
std::uint64_t read_part(const unsigned char* weights) {
    std::uint64_t part = 0;
    for (int i = 0; i < 8; ++i) part = part << 8 | weights[i];
    return part;
}

weight_head make_head(const char* text, int index) {
    unsigned char weights[head_length + 2];
    std::size_t count = collation_detail::write_weights(text, weights, head_length);
    // Missing weights are zero weights, as a shorter weight string continues.
    if (count < head_length) std::memset(weights + count, zero_weight_byte, head_length - count);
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

// What each entry is weighed by: the entry itself, or its sort form under -u
// when it has bytes from 128 up (only those need a copy).
struct weighed_texts {
    std::vector<const char*> texts;
    std::string sort_forms;  // one after the other, each with its NUL
};

weighed_texts choose_texts(const std::vector<std::string>& entries, line_weighing weighing) {
    weighed_texts chosen;
    chosen.texts.reserve(entries.size());
    for (const std::string& entry : entries) chosen.texts.push_back(entry.c_str());
    if (weighing == line_weighing::bytes) return chosen;
    std::vector<std::size_t> with_form;
    std::size_t room = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!collation_detail::has_upper_bytes(entries[i])) continue;
        with_form.push_back(i);
        room += entries[i].size() + 1;
    }
    chosen.sort_forms.resize(room);
    std::size_t next = 0;
    for (std::size_t i : with_form) {
        chosen.texts[i] = chosen.sort_forms.data() + next;
        next +=
            collation_detail::write_utf8_sort_form(entries[i], chosen.sort_forms.data() + next) + 1;
    }
    return chosen;
}

// Each entry in its own slot, with its ordinal.
std::vector<ordinal_slot> number_entries(const std::vector<const char*>& texts) {
    std::vector<weight_head> heads;
    heads.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        heads.push_back(make_head(texts[i], static_cast<int>(i)));

    // Entries whose heads are equal compare by all their weights, each
    // weighed once, when first needed, and kept one after the other.
    std::string tail_weights;
    std::vector<std::pair<std::size_t, std::size_t>> weights_span;  // begin, length
    auto weigh = [&](int entry) {
        if (weights_span.empty()) weights_span.assign(texts.size(), {0, std::string::npos});
        auto& [begin, length] = weights_span[entry];
        if (length != std::string::npos) return;
        begin = tail_weights.size();
        length = collation_detail::append_weights(tail_weights, texts[entry]);
    };
    auto compare_tails = [&](int a, int b) {
        weigh(a);
        weigh(b);  // may move tail_weights: views only after both
        std::string_view all(tail_weights);
        return collation_detail::compare_weight_strings(
            all.substr(weights_span[a].first, weights_span[a].second),
            all.substr(weights_span[b].first, weights_span[b].second));
    };
    auto compare_heads = [&](const weight_head& a, const weight_head& b) {
        if (int order = compare_parts(a, b); order != 0) return order;
        if (a.whole && b.whole) return 0;
        return compare_tails(a.entry, b.entry);
    };
    std::sort(heads.begin(), heads.end(),
              [&](const weight_head& a, const weight_head& b) { return compare_heads(a, b) < 0; });

    std::vector<ordinal_slot> slots(texts.size());
    int ordinal = 0;
    for (std::size_t k = 0; k < heads.size(); ++k) {
        if (k > 0 && compare_heads(heads[k - 1], heads[k]) != 0) ++ordinal;
        slots[heads[k].entry] = ordinal_slot{ordinal, heads[k].entry};
    }
    return slots;
}

// A partition whose pivot holds its range's least ordinal moves nothing but
// the pivot to the front; one whose pivot is the range's only greatest moves
// the pivot to the back and the last slot to the front.  Both are taken
// without a scan once the range's ordinals are known in order, which they
// are from the second such partition in a row on: the pivot then leaves the
// range, which loses its least or its greatest ordinal.  So equal entries
// cost a step each, not a comparison per pair, and no arrangement of the
// input makes the replay quadratic by feeding it such pivots.
// Sorts slots `first` to `last`; returns how many slots it looked at.
std::size_t replay_quicksort(std::vector<ordinal_slot>& slots, int first, int last) {
    std::size_t steps = 0;
    std::vector<int> in_order;  // the range's ordinals, sorted, once known
    std::size_t least = 0;      // in_order[least..greatest] is the range
    std::size_t greatest = 0;
    int plain_partitions = 0;  // in a row, pivot least or only greatest
    while (first < last) {
        int middle = first + (last - first) / 2;
        std::swap(slots[first], slots[middle]);
        int pivot = slots[first].ordinal;
        ++steps;
        if (!in_order.empty()) {
            if (pivot == in_order[least]) {
                ++least;
                ++first;
                continue;
            }
            if (pivot == in_order[greatest] && in_order[greatest - 1] != pivot) {
                --greatest;
                std::swap(slots[first], slots[last]);
                --last;
                continue;
            }
        }
        int last_below = first;
        bool pivot_repeats = false;
        for (int i = first + 1; i <= last; ++i) {
            if (slots[i].ordinal < pivot) {
                std::swap(slots[++last_below], slots[i]);
            } else if (slots[i].ordinal == pivot) {
                pivot_repeats = true;
            }
        }
        steps += static_cast<std::size_t>(last - first);
        std::swap(slots[first], slots[last_below]);
        bool plain = last_below == first || (last_below == last && !pivot_repeats);
        if (last_below - first < last - last_below) {
            steps += replay_quicksort(slots, first, last_below - 1);
            first = last_below + 1;
        } else {
            steps += replay_quicksort(slots, last_below + 1, last);
            last = last_below - 1;
        }
        in_order.clear();
        plain_partitions = plain ? plain_partitions + 1 : 0;
        if (plain_partitions >= 2 && first < last) {
            for (int i = first; i <= last; ++i) in_order.push_back(slots[i].ordinal);
            std::sort(in_order.begin(), in_order.end());
            least = 0;
            greatest = in_order.size() - 1;
            steps += in_order.size();
        }
    }
    return steps;
}

// Puts the entries into German order; returns how many slots the replay
// looked at.
std::size_t sort_by_ordinals(std::vector<std::string>& entries, line_weighing weighing) {
    const weighed_texts weighed = choose_texts(entries, weighing);
    std::vector<ordinal_slot> slots = number_entries(weighed.texts);
    std::size_t steps = 0;
    int distinct = 0;
    for (const ordinal_slot& slot : slots) distinct = std::max(distinct, slot.ordinal + 1);
    if (distinct == static_cast<int>(slots.size())) {
        // No two entries weigh the same: every sort leaves the one order.
        std::vector<ordinal_slot> by_ordinal(slots.size());
        for (const ordinal_slot& slot : slots) by_ordinal[slot.ordinal] = slot;
        slots = std::move(by_ordinal);
    } else {
        steps = replay_quicksort(slots, 0, static_cast<int>(slots.size()) - 1);
    }
    // Move each entry to its place, following the cycles of the permutation;
    // nothing is allocated from here on, so a failure leaves the entries as
    // they were.
    std::vector<int> place(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) place[slots[i].entry] = static_cast<int>(i);
    for (int i = 0; i < static_cast<int>(place.size()); ++i) {
        while (place[i] != i) {
            int target = place[i];
            std::swap(entries[i], entries[target]);
            std::swap(place[i], place[target]);
        }
    }
    return steps;
}

}  // namespace

void sort_entries_in_german_order(std::vector<std::string>& entries, line_weighing weighing) {
    sort_by_ordinals(entries, weighing);
}

std::size_t count_fast_sort_steps(std::vector<std::string> entries) {
    return sort_by_ordinals(entries, line_weighing::bytes);
}
