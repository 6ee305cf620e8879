#include "collate/collate.h"
#include "collate/german_order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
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

// The head of `count` weight bytes; missing weights are zero weights, as a
// shorter weight string continues.
weight_head make_head(const unsigned char* weights, std::size_t count, int entry) {
    unsigned char padded[head_length];
    std::size_t kept = std::min(count, head_length);
    std::memcpy(padded, weights, kept);
    std::memset(padded + kept, zero_weight_byte, head_length - kept);
    weight_head head{{}, count <= head_length, entry};
    for (std::size_t part = 0; part < head.parts.size(); ++part)
        head.parts[part] = read_part(padded + 8 * part);
    return head;
}

weight_head make_head(std::string_view text, int entry) {
    unsigned char weights[head_length + 2];
    std::size_t count = collation_detail::write_weights(text, weights, head_length);
    return make_head(weights, count, entry);
}

int compare_parts(const weight_head& a, const weight_head& b) {
    for (std::size_t part = 0; part < a.parts.size(); ++part) {
        if (a.parts[part] != b.parts[part]) return a.parts[part] < b.parts[part] ? -1 : 1;
    }
    return 0;
}

// What an entry is weighed by: the entry itself, or under -u its sort form
// when it has bytes from 128 up (only those need a copy, made into
// `scratch` when it is needed and not kept).  A NUL follows the text.
struct weighed_entries {
    const std::vector<std::span<char>>& entries;
    line_weighing weighing;

    std::string_view text(int entry, std::string& scratch) const {
        std::string_view line(entries[entry].data(), entries[entry].size());
        if (weighing == line_weighing::bytes || !collation_detail::has_upper_bytes(line))
            return line;
        scratch.resize(line.size() + 1);
        scratch.resize(collation_detail::write_utf8_sort_form(line, scratch.data()));
        return scratch;
    }
};

bool head_less(const weight_head& a, const weight_head& b) {
    return compare_parts(a, b) < 0;
}

// How many bytes two texts share from their starts.
std::size_t common_bytes(std::string_view first, std::string_view second) {
    std::size_t common = std::min(first.size(), second.size());
    return static_cast<std::size_t>(
        std::mismatch(first.begin(), first.begin() + common, second.begin()).first - first.begin());
}

// Where two weight strings (trailing zeros left off) first differ, the
// shorter continued with zero weights; npos when they are the same.
std::size_t first_difference(std::string_view first, std::string_view second) {
    std::size_t at = common_bytes(first, second);
    if (at < std::min(first.size(), second.size())) return at;
    std::string_view longer = first.size() > second.size() ? first : second;
    if (first.size() == second.size()) return std::string_view::npos;
    while (static_cast<unsigned char>(longer[at]) == zero_weight_byte) ++at;
    return at;
}

// Whether the two texts certainly weigh the same, found without weighing:
// with the weightless characters left out they are the same bytes, and the
// weights depend on those alone.  False means that they may differ
// («"a» and «ae» weigh the same).
bool weigh_alike_plainly(std::string_view first, std::string_view second) {
    std::size_t a = 0;
    std::size_t b = 0;
    for (;;) {
        std::size_t common = common_bytes(first.substr(a), second.substr(b));
        a += common;
        b += common;
        while (a < first.size() && is_weightless(static_cast<unsigned char>(first[a])) > 0) ++a;
        while (b < second.size() && is_weightless(static_cast<unsigned char>(second[b])) > 0) ++b;
        if (a == first.size() || b == second.size()) return a == first.size() && b == second.size();
        if (first[a] != second[b]) return false;
    }
}

// A place in `text`, at most `limit`, from which the weighing can start
// afresh: behind a weighted character that is no double quote, whose
// weights do not depend on what follows.  Texts that agree up to `limit`
// have the same weights before it.
std::size_t fresh_start(std::string_view text, std::size_t limit) {
    for (std::size_t place = limit; place > 0; --place) {
        auto character = static_cast<unsigned char>(text[place - 1]);
        if (is_weightless(character) < 0 && character != '"') return place;
    }
    return 0;
}

void order_runs(std::span<weight_head> heads, std::span<char> starts_new,
                const weighed_entries& weighed);

// `run` holds entries that weigh the same as far as their heads go, not all
// of which end there.  Sorts them into the order of their weights and marks
// in `starts_new` where one weighs more than the one before it.  The members
// are weighed from where their texts part (a long common beginning costs a
// comparison of bytes, not a weighing per pair), one at a time and against
// the first, so that nothing is kept but two lines' weights; then they are
// sorted by the weights behind those that all of them share.
void order_tied(std::span<weight_head> run, std::span<char> starts_new,
                const weighed_entries& weighed) {
    std::string first_form;
    std::string form;
    std::string_view first_text = weighed.text(run[0].entry, first_form);
    std::size_t agreeing = first_text.size();
    for (const weight_head& member : run.subspan(1))
        agreeing = std::min(agreeing, common_bytes(first_text, weighed.text(member.entry, form)));
    std::size_t start = fresh_start(first_text, agreeing);

    std::string reference;
    std::string weights;
    std::size_t shared = std::string_view::npos;
    for (const weight_head& member : run.subspan(1)) {
        std::string_view text = weighed.text(member.entry, form).substr(start);
        if (weigh_alike_plainly(first_text.substr(start), text)) continue;
        if (reference.empty())
            collation_detail::append_weights(reference, first_text.substr(start));
        weights.clear();
        collation_detail::append_weights(weights, text);
        shared = std::min(shared, first_difference(reference, weights));
    }
    if (shared == std::string_view::npos) return;  // all weigh the same
    for (weight_head& member : run) {
        weights.clear();
        collation_detail::append_weights(weights, weighed.text(member.entry, form).substr(start));
        auto rest = std::string_view(weights).substr(std::min(shared, weights.size()));
        member = make_head(reinterpret_cast<const unsigned char*>(rest.data()), rest.size(),
                           member.entry);
    }
    std::sort(run.begin(), run.end(), head_less);
    order_runs(run, starts_new, weighed);
}

// `heads` are sorted by their parts.  Marks in `starts_new` where a run of
// equal heads begins (but for the first) and orders each run that does not
// all end with its heads by the rest of the weights.
void order_runs(std::span<weight_head> heads, std::span<char> starts_new,
                const weighed_entries& weighed) {
    for (std::size_t first = 0; first < heads.size();) {
        std::size_t end = first + 1;
        bool whole = heads[first].whole;
        while (end < heads.size() && compare_parts(heads[first], heads[end]) == 0)
            whole &= heads[end++].whole;
        if (first > 0) starts_new[first] = 1;
        if (!whole && end - first > 1)
            order_tied(heads.subspan(first, end - first), starts_new.subspan(first, end - first),
                       weighed);
        first = end;
    }
}

// Each entry in its own slot, with its ordinal.
std::vector<ordinal_slot> number_entries(const weighed_entries& weighed) {
    std::size_t count = weighed.entries.size();
    std::vector<weight_head> heads;
    heads.reserve(count);
    std::string form;
    for (std::size_t i = 0; i < count; ++i) {
        int entry = static_cast<int>(i);
        heads.push_back(make_head(weighed.text(entry, form), entry));
    }
    std::sort(heads.begin(), heads.end(), head_less);

    std::vector<char> starts_new(heads.size(), 0);
    if (!starts_new.empty()) starts_new[0] = 1;
    order_runs(heads, starts_new, weighed);

    std::vector<ordinal_slot> slots(count);
    int ordinal = -1;
    for (std::size_t k = 0; k < heads.size(); ++k) {
        ordinal += starts_new[k];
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
std::size_t sort_by_ordinals(std::vector<std::span<char>>& entries, line_weighing weighing) {
    std::vector<ordinal_slot> slots = number_entries(weighed_entries{entries, weighing});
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
    std::vector<std::span<char>> sorted;
    sorted.reserve(slots.size());
    for (const ordinal_slot& slot : slots) sorted.push_back(entries[slot.entry]);
    entries = std::move(sorted);  // only now: a failure leaves the entries as they were
    return steps;
}

}  // namespace

void sort_entries_in_german_order(std::vector<std::span<char>>& entries, line_weighing weighing) {
    sort_by_ordinals(entries, weighing);
}

std::size_t count_fast_sort_steps(const std::vector<std::string>& lines) {
    std::vector<std::string> texts = lines;
    std::vector<std::span<char>> entries;
    for (std::string& text : texts) entries.emplace_back(text.data(), text.size());
    return sort_by_ordinals(entries, line_weighing::bytes);
}
