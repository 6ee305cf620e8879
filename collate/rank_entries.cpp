// SPDX-License-Identifier: MIT
#include "rank_entries.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "byte_blocks.h"
#include "collation_tables.h"
#include "notation_walk.h"
#include "reading_against_lead.h"
#include "reading_order.h"
#include "utf8_sort_form.h"
#include "weights.h"

// The entries are sorted by their first weights, and every group that ties
// there is sorted by the weights that follow, level by level, each member
// weighed on from where its weighing stopped.  What this rests on:
//  - weight strings compare byte by byte as their lines do (weights.h);
//  - weighing stopped at a cursor and taken up there gives the weights that
//    weighing on would give (write_weights_from);
//  - entries whose weights agree up to their cursors order as their weights
//    from their cursors on: so a tied group is sorted by those alone.
// Each level weighs 32 weights of every member that is still tied, which
// consumes at least 32 bytes of it, and each member stays tied only as far
// as its weights agree with another's; text that every member of a group
// shares byte for byte is passed over at the speed of comparing bytes; a
// member that ends on the way, as where each line is the beginning of the
// next, or whose next weight parts it from the others there, is set apart
// there, without a level of its own.
// Under -d, where lines that differ only in markup differ in their keys
// too, a group is first parted by where each member's key parts from one
// member's, walked at the speed of comparing bytes where they agree, and
// then weighed for a level: lines that agree far cost little more than
// comparing them.

namespace {

using collation_detail::weighing_cursor;

// The weights of one level, as four numbers that compare as they do.
constexpr std::size_t head_length = 32;
// Eight zero weights, as a part of a head.
constexpr std::uint64_t zero_weights = 0x0101010101010101u * collation_detail::zero_weight_byte;

struct member {
    std::array<std::uint64_t, head_length / 8> head;
    bool ended;  // nothing but zero weights follow the head
    int entry;
    weighing_cursor cursor;  // the weights before it agree within the member's group
};

bool same_head(const member& a, const member& b) {
    return a.head == b.head;
}

bool head_less(const member& a, const member& b) {
    return a.head < b.head;
}

// Eight weight bytes as one number, the first in the top byte.
std::uint64_t read_part(const unsigned char* weights) {
    std::uint64_t part = 0;
    for (int i = 0; i < 8; ++i) part = part << 8 | weights[i];
    return part;
}

void set_head(member& m, const unsigned char* weights) {
    for (std::size_t part = 0; part < m.head.size(); ++part)
        m.head[part] = read_part(weights + 8 * part);
}

void count_level() {
#ifdef KALMUNEX_COUNT_WEIGHING
    ++member_levels;
#endif
}

// How far skip_shared_text walked the lead with a member: the lead's place,
// and the member's cursor there.
struct shared_walk {
    std::size_t lead;
    std::size_t member;
    bool member_after_quote;
    // Where the member was set apart with weights of its own: behind them.
    weighing_cursor behind_own{};
    bool own_weighed = false;
};

// Whether weighing can start afresh at `place` in `text`, which is read
// from its start: the character before it ends there, as its bytes before
// `place` alone show, and gives a weight that is no double quote.  No
// weight before it looks further ahead, none after it depends on it but
// through the cursor's double-quote flag, and under -u `place` ends a
// character of the sort form.  By bytes every weighted byte but the double
// quote counts; under -u a character from 128 up counts when it is a
// well-formed sequence with a form, or a byte that no sequence begins with.
bool starts_afresh(std::string_view text, std::size_t place, rank_by by) {
    auto character = static_cast<unsigned char>(text[place - 1]);
    if (character < 0x80 || by != rank_by::utf8)
        return !collation_detail::weightless_table[character] && character != '"';
    if (character >= 0xC0) return character < 0xC2 || character > 0xF4;  // no lead byte
    // A continuation byte: the lead that it continues stands at most three
    // bytes before it, and the sequence is read without the bytes behind it.
    std::size_t lead = place - 1;
    while (lead > 0 && place - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
    collation_detail::utf8_character sequence =
        collation_detail::utf8_character_at(text.substr(0, place), lead);
    return sequence.length == place - lead && collation_detail::sort_form_at(text, lead).size > 0;
}

// Members first to first + size - 1, still to be ordered.  Under -d a group
// is parted from a lead and by heads in turns: `parted` says that it has just
// been parted from a lead.  `heads_idle`: a level of heads weighed after a
// parting parted none of the group it came from, as where lines that read
// alike for long differ in their notation only: then the groups parted
// from it are parted again at once.  `guess_probe`: the walk over shared
// text may take its first probe from a few members (skip_shared_text); no
// longer once such a guess has failed for a group this one was parted from.
struct tied_group {
    std::size_t first;
    std::size_t size;
    bool parted;
    bool heads_idle = false;
    bool guess_probe = true;
};

struct lead_gathering;

struct ranking {
    const std::vector<std::span<char>>& entries;
    rank_by by;

    std::string_view text(const member& m) const {
        return {entries[m.entry].data(), entries[m.entry].size()};
    }

    // The member's next head, from its cursor: its next `count` weights,
    // zero weights behind them.
    template <std::size_t count = head_length>
    void weigh_on(member& m) const {
        count_level();
        unsigned char weights[head_length];
        switch (by) {
            case rank_by::plain:
            case rank_by::utf8:
                m.ended = collation_detail::write_weights_from(
                    text(m), by == rank_by::plain ? line_weighing::plain : line_weighing::utf8,
                    m.cursor, weights, count);
                break;
            case rank_by::reading:
                m.ended =
                    collation_detail::write_reading_key_from(text(m), m.cursor, weights, count);
                break;
            case rank_by::raw_bytes: {
                // Each byte is its own weight; the end, 0, is below all.
                std::string_view rest = text(m).substr(m.cursor.position);
                std::size_t taken = std::min(rest.size(), count);
                std::memcpy(weights, rest.data(), taken);
                std::memset(weights + taken, 0, head_length - taken);
                m.cursor.position += taken;
                m.ended = taken == rest.size();
                collation_detail::count_weighing(taken);
                break;
            }
        }
        if constexpr (count < head_length) {
            const bool zero_is_0 = by == rank_by::raw_bytes || by == rank_by::reading;
            const unsigned char zero = zero_is_0 ? 0 : collation_detail::zero_weight_byte;
            std::memset(weights + count, zero, head_length - count);
        }
        set_head(m, weights);
    }

    // The member's first head.  Weights are written eight bytes at a time,
    // without moving the cursor, under -u those of the sort form as it is
    // read; the other keys through the cursor, which -d's reading starts
    // behind a name prefix.
    member weigh_first(int entry) const {
        member m{{}, false, entry, {}};  // the cursor stays at the start
        if (by == rank_by::reading) m.cursor.position = collation_detail::reading_start(text(m));
        if (by == rank_by::reading || by == rank_by::raw_bytes) {
            weigh_on(m);
            return m;
        }
        const std::string_view line = text(m);
        unsigned char weights[head_length + collation_detail::weights_room_behind];
        const std::size_t count =
            by == rank_by::utf8 ? collation_detail::write_utf8_weights(line, weights, head_length)
                                : collation_detail::write_weights(line, weights, head_length);
        std::size_t kept = std::min(count, head_length);
        std::memset(weights + kept, collation_detail::zero_weight_byte, head_length - kept);
        set_head(m, weights);
        m.ended = count <= head_length;
        return m;
    }

    // Whether a group that the member leads is parted from it before its
    // next heads: not where little text is left, as at the end of short
    // lines that differ in their notation all along, where two levels of
    // heads cost less than reading both lines element by element.
    bool worth_parting(const member& lead) const {
        return text(lead).size() - lead.cursor.position > 2 * head_length;
    }

    // Puts the member with the most text left first, as the lead to part
    // the group from: one that ends early parts nothing but itself, all the
    // longer members parting at its end together, so that lines each the
    // beginning of the next would be parted one a level, each level weighed
    // for all.  Any lead gives the same groups, in the same order.
    const member& lead_longest(std::span<member> tied) const {
        auto left = [&](const member& m) { return text(m).size() - m.cursor.position; };
        std::swap(tied[0], *std::max_element(tied.begin(), tied.end(),
                                             [&](const member& a, const member& b) {
                                                 return left(a) < left(b);
                                             }));
        return tied[0];
    }

    // The lead's weight at a place, once weighed.
    struct lead_weight {
        std::size_t place = std::string_view::npos;
        std::uint64_t weight = 0;
        std::size_t set_apart = 0;  // members set apart at the place
    };
    // Where more members than this part at one place, cutting the walks
    // back and weighing them all there costs less than setting each apart.
    static constexpr std::size_t most_set_apart_at_one_place = 2;
    std::uint64_t weight_at(const member& m, weighing_cursor cursor) const;
    // How much a member set apart on a walk may have left to be weighed
    // before its weight there is compared with the lead's.
    static constexpr std::size_t soon = 8;
    bool set_apart_if_parted(member& m, shared_walk& walk, const member& lead, lead_weight& known,
                             std::uint64_t at) const;
    std::size_t skip_shared_text(std::span<member> tied, std::vector<shared_walk>& walks,
                                 lead_gathering& gathering, bool& guess_probe) const;
    void walk_along_notations(std::span<const member> tied, std::size_t lead_end, bool again,
                              std::vector<shared_walk>& walks, lead_gathering& gathering) const;
    void part_from_lead(std::span<member> tied, std::size_t first, std::vector<char>& starts_new,
                        std::vector<tied_group>& pending, bool heads_idle) const;
    void order_tied(std::span<member> members, std::vector<char>& starts_new,
                    std::vector<tied_group>& pending) const;
};

// Behind the last character before `limit` from which weighing can start
// afresh (starts_afresh); 0 when there is none.
std::size_t fresh_start(std::string_view text, std::size_t limit, rank_by by) {
    for (std::size_t place = limit; place > 0; --place)
        if (starts_afresh(text, place, by)) return place;
    return 0;
}

// Gathers the weighted bytes of `text` from `at` up to `end` into `kept`,
// until it holds `wanted`; moves `at` behind the last byte read and returns
// how many it holds.  Each byte is stored, and counted only when it weighs,
// so markup costs no branch; the position is held apart from the stores,
// which could otherwise alias it.  Where both bounds are far, sixteen bytes
// are read at once (or two looked up at once where the processor cannot).
constexpr std::size_t gathered_chunk = 256;
constexpr std::size_t far_bounds = 16;
constexpr std::array<unsigned char, 256> weighs = [] {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = collation_detail::weightless_table[byte] ? 0 : 1;
    return table;
}();

// Made when first needed, by a long chunk, which pays for it.
const kept_byte_pairs& weighted_pairs() {
    static const kept_byte_pairs pairs(weighs);
    return pairs;
}

std::size_t gather_weighted(std::string_view text, std::size_t& at, std::size_t end,
                            unsigned char* kept, std::size_t wanted) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t from = at;
    std::size_t count = 0;
    if (std::min(end - from, wanted) >= far_bounds) {
        count = weighted_pairs().gather_blocks(text.data(), from, end,
                                               reinterpret_cast<char*>(kept), wanted);
    }
    for (; end - from >= 8 && wanted - count >= 8; from += 8) {
        for (int i = 0; i < 8; ++i) {
            const unsigned char character = bytes[from + i];
            kept[count] = character;
            count += weighs[character];
        }
    }
    for (; from < end && count < wanted; ++from) {
        const unsigned char character = bytes[from];
        kept[count] = character;
        count += weighs[character];
    }
    at = from;
    return count;
}

// From `at`, passes `count` weighted bytes and the markup behind them, up
// to `end`.
std::size_t pass_weighted(std::string_view text, std::size_t at, std::size_t end,
                          std::size_t count) {
    for (;; ++at) {
        while (at < end && collation_detail::weightless_table[static_cast<unsigned char>(text[at])])
            ++at;
        if (at == end || count-- == 0) return at;
    }
}

// The first byte from 128 up in `text` from `from` on, or `end`.
std::size_t find_upper_byte(std::string_view text, std::size_t from, std::size_t end) {
    for (; end - from >= 8; from += 8) {
        const std::uint64_t marks =
            collation_detail::load_block(text.data() + from) & collation_detail::top_bits;
        if (marks != 0) return from + collation_detail::bytes_before_mark(marks);
    }
    while (from < end && static_cast<unsigned char>(text[from]) < 0x80) ++from;
    return from;
}

// The lead's weighted bytes over the start of a walk's stretch, gathered
// once for all the members walked with it there, and where each stands.
// Held to a bounded stretch; the walks gather the lead's text behind it.
struct lead_gathering {
    static constexpr std::size_t most = std::size_t{1} << 16;
    bool gathered = false;
    std::size_t walks_start = 0;  // where the walks of the lead begin: what is gathered from
    bool chunked = false;         // the last walk compared chunks: the next begins with them
    std::size_t from = 0;
    std::size_t end = 0;
    std::vector<unsigned char> weighted;
    std::vector<std::uint32_t> places;  // counted from `from`
    // The lead's notation sites, read once for all members, and the members
    // walked along them.
    collation_detail::lead_notations notations;
    std::vector<collation_detail::notation_walker> walkers;
    // Under -u: the first byte from 128 up that a walk found in a lead,
    // searched for from `upper_from` to `upper_end`, for the walks of the
    // other members with the same lead.
    const char* upper_lead = nullptr;
    std::size_t upper_from = 0;
    std::size_t upper_end = 0;
    std::size_t upper_at = 0;

    // The first byte from 128 up in the lead's text from `at` on, or `end`.
    std::size_t find_upper(std::string_view text, std::size_t at, std::size_t end) {
        const bool known = upper_lead == text.data() && upper_from <= at && at <= upper_at &&
                           (upper_at < upper_end || end <= upper_end);
        if (!known) {
            upper_lead = text.data();
            upper_from = at;
            upper_end = end;
            upper_at = find_upper_byte(text, at, end);
        }
        return std::min(upper_at, end);
    }

    void gather(std::string_view text, std::size_t start, std::size_t stop) {
        stop = std::min(stop, start + most);
        weighted.resize(stop - start);
        places.resize(stop - start);
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t count = 0;
        for (std::size_t at = start; at < stop; ++at) {
            weighted[count] = bytes[at];
            places[count] = static_cast<std::uint32_t>(at - start);
            count += weighs[bytes[at]];
        }
        weighted.resize(count);
        places.resize(count);
        from = start;
        end = stop;
        gathered = true;
    }

    // How many of the gathered weighted bytes stand before `place`, where
    // at least `known` of them do.
    std::size_t index_at(std::size_t place, std::size_t known = 0) const {
        return static_cast<std::size_t>(
            std::lower_bound(places.begin() + static_cast<std::ptrdiff_t>(known), places.end(),
                             place - from) -
            places.begin());
    }
};

// How far two texts agree from `lead` and `other` on, up to `lead_end` and
// `other_end`: byte for byte, or with the markup between weighted bytes
// passed over in both, which weighs nothing wherever it stands.  Returns
// where the agreement ends in each, behind the markup that follows it.
// Where the bytes differ again and again, as where markup is put in at
// every other place, the weighted ones are gathered from both in chunks
// and the chunks compared, which costs about a pass over the bytes.
std::pair<std::size_t, std::size_t> walk_agreeing(std::string_view lead_text, std::size_t lead,
                                                  std::size_t lead_end, std::string_view other_text,
                                                  std::size_t other, std::size_t other_end,
                                                  bool passing_markup,
                                                  lead_gathering* gathering = nullptr) {
    auto pass_markup = [](std::string_view text, std::size_t at, std::size_t end) {
        while (at < end && collation_detail::weightless_table[static_cast<unsigned char>(text[at])])
            ++at;
        return at;
    };
    const std::size_t lead_from = lead;
    // Of the lead's gathered weighted bytes, how many stand before its
    // position as last looked up, and before `lead_end`.
    std::size_t known_before = 0;
    std::size_t before_end = 0;
    bool looked_up_end = false;
    // Byte for byte, passing the markup where the bytes differ, a few times.
    constexpr int passes_before_chunks = 16;
    // Once chunks are compared, the next chunk follows at once where the
    // next bytes differ, as they do where markup stands every few bytes.
    bool chunking = passing_markup && gathering != nullptr && gathering->chunked;
    for (int passes = 0;; ++passes) {
        if (!chunking) {
            const std::size_t shared =
                collation_detail::shared_length(lead_text.data() + lead, other_text.data() + other,
                                                std::min(lead_end - lead, other_end - other));
            lead += shared;
            other += shared;
            if (!passing_markup) break;
            std::size_t lead_on = pass_markup(lead_text, lead, lead_end);
            std::size_t other_on = pass_markup(other_text, other, other_end);
            if (lead_on == lead && other_on == other) {
                if (gathering != nullptr) gathering->chunked = false;
                break;
            }
            lead = lead_on;
            other = other_on;
            if (passes < passes_before_chunks) continue;
        }
        if (gathering != nullptr) gathering->chunked = true;
        // Then by chunks of weighted bytes.
        // The lead's from what was gathered of it for the walks, where that
        // holds the chunk.
        if (gathering != nullptr && !gathering->gathered)
            gathering->gather(lead_text, gathering->walks_start, lead_end);
        const std::size_t lead_chunk = lead;
        const std::size_t other_chunk = other;
        unsigned char theirs[gathered_chunk];
        unsigned char own[gathered_chunk];
        const unsigned char* lead_bytes = theirs;
        std::size_t lead_count = 0;
        std::size_t first = 0;  // of the chunk among the gathered bytes
        // Walks begin at other places of the lead, none before where the
        // gathering does.
        assert(gathering == nullptr || gathering->from <= lead_from);
        const bool held = gathering != nullptr;
        if (held) {
            first = gathering->index_at(lead, known_before);
            if (!looked_up_end) {
                before_end = static_cast<std::size_t>(std::lower_bound(gathering->places.begin(),
                                                                       gathering->places.end(),
                                                                       lead_end - gathering->from) -
                                                      gathering->places.begin());
                looked_up_end = true;
            }
            if (lead_end <= gathering->end || before_end - first >= gathered_chunk) {
                lead_bytes = gathering->weighted.data() + first;
                lead_count = std::min(gathered_chunk, before_end - first);
                known_before = first + lead_count;
                lead = lead_count == gathered_chunk
                           ? gathering->from + gathering->places[first + gathered_chunk - 1] + 1
                           : lead_end;
            } else {
                lead_count = gather_weighted(lead_text, lead, lead_end, theirs, gathered_chunk);
            }
        } else {
            lead_count = gather_weighted(lead_text, lead, lead_end, theirs, gathered_chunk);
        }
        const std::size_t own_count =
            gather_weighted(other_text, other, other_end, own, lead_count);
        // Chunks mostly agree whole, which the library's comparison finds
        // fastest.
        const std::size_t agreeing =
            std::memcmp(lead_bytes, own, own_count) == 0
                ? own_count
                : collation_detail::shared_length(reinterpret_cast<const char*>(lead_bytes),
                                                  reinterpret_cast<const char*>(own), own_count);
        if (agreeing == gathered_chunk) {
            chunking = lead_end - lead < 8 || other_end - other < 8 ||
                       collation_detail::load_block(lead_text.data() + lead) !=
                           collation_detail::load_block(other_text.data() + other);
            continue;
        }
        if (agreeing == lead_count && agreeing == own_count) {
            // The lead's end is reached, and the member stands behind the
            // last byte that agrees.
            other = pass_markup(other_text, other, other_end);
        } else {
            lead = lead_bytes != theirs ? gathering->from + gathering->places[first + agreeing]
                                        : pass_weighted(lead_text, lead_chunk, lead_end, agreeing);
            other = pass_weighted(other_text, other_chunk, other_end, agreeing);
        }
        break;
    }
    collation_detail::count_weighing(lead - lead_from);
    return {lead, other};
}

// The last place in the lead's text from `start` up to `limit` from which
// every member that shares the text up to it can be weighed on alike.
std::size_t last_fresh_place(std::string_view text, std::size_t start, std::size_t limit,
                             rank_by by) {
    if (by == rank_by::raw_bytes) return limit;
    return start + fresh_start(text.substr(start), limit - start, by);
}

// Whether weighing can start afresh behind `character`, as far as the byte
// alone shows: under -u a byte from 128 up needs the bytes before it.
bool fresh_byte(unsigned char character, bool utf8) {
    if (character >= 0x80) return !utf8;
    return !collation_detail::weightless_table[character] && character != '"';
}

// Where weighing by bytes finds no weight it can give: under -u a byte from
// 128 up, whose sort form is not itself.
constexpr int no_weight = 1000;

// The next weight of `text` from `at`, weighed byte by byte as compare_lines
// weighs; moves `at` behind its character.  `after_quote`: the weighted
// character before was a double quote.  What follows a line in memory, a
// NUL or a newline, weighs as its end.
int weigh_next_byte(const unsigned char* text, std::size_t& at, bool& after_quote, bool utf8) {
    auto weighted_at = [text](std::size_t& place) -> unsigned char {
        while (collation_detail::weightless_table[text[place]]) ++place;
        return text[place] == '\n' ? 0 : text[place];
    };
    const unsigned char character = weighted_at(at);
    if (utf8 && character >= 0x80) return no_weight;
    if (character != 0) ++at;
    int weight = collation_detail::rank_table[character];
    if (after_quote && character != 's') {
        weight = collation_detail::rank_of_small_e;
    } else if (character == '"') {
        std::size_t ahead = at;
        const unsigned char marked = weighted_at(ahead);
        if (utf8 && marked >= 0x80) return no_weight;
        weight = collation_detail::rank_table[marked];
    }
    after_quote = character == '"';
    return weight;
}

// A place where the lead and a member weigh the same behind them: the
// lead's place and the member's, and whether the weighted character behind
// each was a double quote.
struct agreeing_place {
    std::size_t lead;
    std::size_t other;
    bool lead_quote;
    bool other_quote;
};

// Weighs the lead and the member on from `agreed`, weight by weight, past
// `stopped` to where neither stands behind a double quote; moves `agreed`
// to the last place on the way where the lead could start afresh.  False
// where the weights part first, where the lead reaches `lead_end`, or under
// -u at a byte from 128 up.
bool weigh_past(const unsigned char* lead, std::size_t lead_end, const unsigned char* other,
                agreeing_place& agreed, std::size_t stopped, bool utf8, std::size_t& weighed) {
    std::size_t l = agreed.lead;
    std::size_t m = agreed.other;
    bool lead_quote = agreed.lead_quote;
    bool other_quote = agreed.other_quote;
    for (;;) {
        std::size_t next = l;
        while (collation_detail::weightless_table[lead[next]]) ++next;
        if (next >= lead_end) return false;
        weighed += next + 1 - l;
        l = next;
        const int lead_weight = weigh_next_byte(lead, l, lead_quote, utf8);
        const int other_weight = weigh_next_byte(other, m, other_quote, utf8);
        if (lead_weight == no_weight || lead_weight != other_weight) return false;
        if (lead_quote) continue;
        agreed = {l, m, false, other_quote};
        if (!other_quote && l > stopped) return true;
    }
}

// Behind the same bytes, from `from` to `to` in the lead: moves `agreed` to
// the last place among them where the lead could start afresh, if any (the
// member's at the same distance before `other_to`).  Returns whether only
// markup follows the place that `agreed` then holds, which `clean` says
// of the place before.
template <bool utf8>
bool agree_in_stretch(std::string_view lead_text, std::size_t from, std::size_t to,
                      std::size_t other_to, agreeing_place& agreed, bool clean) {
    bool markup_behind = true;
    for (std::size_t place = to; place > from; --place) {
        const auto character = static_cast<unsigned char>(lead_text[place - 1]);
        const bool fresh = utf8 && character >= 0x80
                               ? starts_afresh(lead_text, place, rank_by::utf8)
                               : fresh_byte(character, utf8);
        if (fresh) {
            agreed = {place, other_to - (to - place), false, false};
            return markup_behind;
        }
        markup_behind &= collation_detail::weightless_table[character];
    }
    return clean && markup_behind;
}

// From `lead` and `other`, where both stand behind the same weighted
// character, no double quote, and markup at most, passes the weighted bytes
// that both hold alike, weightless markup between them passed over
// (walk_agreeing), up to `lead_end`; moves `agreed` behind the last of them
// when it is one from which weighing could start afresh.  Returns whether
// the walk then stands behind such a character, as it started.
constexpr int markup_passes_before_chunks = 16;
bool pass_markup_in_chunks(std::string_view lead_text, std::size_t& lead, std::size_t lead_end,
                           std::string_view other_text, std::size_t& other, agreeing_place& agreed,
                           lead_gathering& gathering) {
    const std::size_t from = lead;
    const auto [lead_at, other_at] = walk_agreeing(lead_text, lead, lead_end, other_text, other,
                                                   other_text.size(), true, &gathering);
    lead = lead_at;
    other = other_at;
    std::size_t last = lead_at;  // behind the last weighted byte passed
    while (last > from &&
           collation_detail::weightless_table[static_cast<unsigned char>(lead_text[last - 1])])
        --last;
    if (last == from) return true;
    if (!fresh_byte(static_cast<unsigned char>(lead_text[last - 1]), false)) return false;
    agreed = {last, other_at, false, false};
    return true;
}

// From cursors behind which the lead and another member weigh the same,
// walks both on while their weights agree, up to `lead_end`, a place of
// the lead from which weighing can start afresh.  Where their bytes are the
// same (weighed by bytes, also the same between markup) it compares bytes;
// where they differ in notation, «"X» against «Xe», it passes both;
// elsewhere it weighs both from the last place where the lead could start
// afresh until both could again, and then compares bytes: lines that differ
// in their bytes every few characters cost little more than comparing them.
// Returns the last such place of the lead where the weights agreed (its
// start when there is none) and the member's cursor there.  Under -u it
// stops where it would weigh a byte from 128 up, or compare bytes from a
// character whose form depends on the byte before it.
// `known_shared`: how many bytes from the cursors are known to agree, or
// unknown_shared.
constexpr std::size_t unknown_shared = ~std::size_t{0};
template <bool utf8>
shared_walk walk_on_weighing_alike(std::string_view lead_text, const weighing_cursor& lead_cursor,
                                   std::size_t lead_end, std::string_view other_text,
                                   const weighing_cursor& other_cursor, std::size_t known_shared,
                                   lead_gathering& gathering) {
    const auto* lead = reinterpret_cast<const unsigned char*>(lead_text.data());
    const auto* other = reinterpret_cast<const unsigned char*>(other_text.data());
    const std::size_t other_size = other_text.size();
    std::size_t l = lead_cursor.position;
    std::size_t m = other_cursor.position;
    agreeing_place agreed{l, m, lead_cursor.after_quote, other_cursor.after_quote};
    // Both stand behind a character that gives no double quote, and behind
    // markup at most: nothing that the bytes behind them weigh depends on
    // what follows.
    bool clean = !agreed.lead_quote && !agreed.other_quote;
    std::size_t weighed = 0;
    int markup_passes = 0;
    // Under -u: the lead's text from `l` up to here is below 128, once found.
    std::size_t plain_end = l;
    bool going = true;
    if (agreed.lead_quote != agreed.other_quote) {
        going = weigh_past(lead, lead_end, other, agreed, l, utf8, weighed);
        l = agreed.lead;
        m = agreed.other;
        clean = true;
    }
    // The same bytes from the same state weigh the same, but for a double
    // quote whose look-ahead lies behind them.
    while (going) {
        if (utf8 && lead[l] == 0xCC && collation_detail::looks_back(lead_text.substr(l))) break;
        const std::size_t shared =
            known_shared != unknown_shared
                ? known_shared
                : collation_detail::agreeing_length(lead + l, other + m,
                                                    std::min(lead_end - l, other_size - m));
        known_shared = unknown_shared;
        if (shared >= markup_passes_before_chunks) markup_passes = 0;
        if (shared > 0) {
            l += shared;
            m += shared;
            if (l == lead_end || fresh_byte(lead[l - 1], utf8)) {
                agreed = {l, m, false, false};
                clean = true;
            } else {
                clean = agree_in_stretch<utf8>(lead_text, l - shared, l, m, agreed, clean);
            }
        }
        if (l == lead_end) break;
        if (clean) {
            unsigned char lead_byte = lead[l];
            unsigned char other_byte = other[m];
            if (collation_detail::weightless_table[lead_byte] ||
                collation_detail::weightless_table[other_byte]) {
                // Markup weighs nothing; the lead's ends before lead_end,
                // which a weighted byte stands before.
                while (collation_detail::weightless_table[lead[l]]) ++l;
                while (collation_detail::weightless_table[other[m]]) ++m;
                // Where markup stands between nearly every two weighted bytes,
                // in other places in each, they are compared in chunks.
                // Under -u only over the lead's text below 128, which is its
                // own form: the member's weighted bytes that agree with it are
                // the same, and its markup is below 128 too.
                if (gathering.chunked || ++markup_passes == markup_passes_before_chunks) {
                    if (utf8 && plain_end <= l)
                        plain_end = gathering.find_upper(lead_text, l, lead_end);
                    const std::size_t chunks_end = utf8 ? plain_end : lead_end;
                    if (chunks_end > l) {
                        clean = pass_markup_in_chunks(lead_text, l, chunks_end, other_text, m,
                                                      agreed, gathering);
                        markup_passes = 0;
                        continue;
                    }
                }
                lead_byte = lead[l];
                other_byte = other[m];
                if (lead_byte == other_byte) continue;
            }
            // «"X» against «Xe» («"s» against «ss»): the same two weights.
            const bool quote = lead_byte == '"' || other_byte == '"';
            if (quote && l + 2 <= lead_end) {
                const unsigned char* quoted = lead_byte == '"' ? lead + l : other + m;
                const unsigned char* spelled = lead_byte == '"' ? other + m : lead + l;
                const unsigned char marked = quoted[1];
                if (collation_detail::is_ascii_letter(marked) && spelled[0] == marked &&
                    spelled[1] == (marked == 's' ? 's' : 'e')) {
                    l += 2;
                    m += 2;
                    agreed = {l, m, false, false};
                    continue;
                }
            } else if (!quote && (!utf8 || (lead_byte < 0x80 && other_byte < 0x80))) {
                // Two weighted bytes that differ, neither a double quote:
                // so do their weights.
                break;
            }
        }
        going = weigh_past(lead, lead_end, other, agreed, l, utf8, weighed);
        l = agreed.lead;
        m = agreed.other;
        clean = true;
    }
    collation_detail::count_weighing(agreed.lead - lead_cursor.position + weighed);
    return {agreed.lead, agreed.other, agreed.other_quote};
}

// The walk, by bytes with the case where the bytes agree all the way first:
// where members share long texts, most walks are that.
template <bool utf8>
shared_walk walk_weighing_alike(std::string_view lead_text, const weighing_cursor& lead_cursor,
                                std::size_t lead_end, std::string_view other_text,
                                const weighing_cursor& other_cursor, lead_gathering& gathering) {
    const std::size_t l = lead_cursor.position;
    const std::size_t m = other_cursor.position;
    std::size_t shared = unknown_shared;
    if (!utf8 && !lead_cursor.after_quote && !other_cursor.after_quote) {
        shared = collation_detail::agreeing_length(lead_text.data() + l, other_text.data() + m,
                                                   std::min(lead_end - l, other_text.size() - m));
        if (l + shared == lead_end) {
            collation_detail::count_weighing(shared);
            return {lead_end, m + shared, false};
        }
    }
    return walk_on_weighing_alike<utf8>(lead_text, lead_cursor, lead_end, other_text, other_cursor,
                                        shared, gathering);
}

// By bytes and under -u: walks the members of `tied` but the lead
// (walk_weighing_alike) up to `lead_end`, or only those whose walk in
// `walks` ends beyond it when a walk has moved `lead_end` back.  They are
// first walked all together along the lead's notation sites
// (walk_along_notations), which passes most of what lines that differ in
// their notation only hold; each member is then walked on from the last
// site that it passed, where weighing starts afresh in both.
constexpr std::size_t members_fetched_ahead = 8;
void ranking::walk_along_notations(std::span<const member> tied, std::size_t lead_end, bool again,
                                   std::vector<shared_walk>& walks,
                                   lead_gathering& gathering) const {
    const member& lead = tied[0];
    const std::string_view lead_text = text(lead);
    const std::size_t start = lead.cursor.position;
    const auto& sites = gathering.notations.sites;
    bool sites_found = false;
    auto& walkers = gathering.walkers;
    walkers.clear();
    // The member from its cursor, or from the end of the lead's site
    // `passed` sites on, where it stands at `from`; `known_shared` bytes
    // from there are known to agree, or unknown_shared.
    auto walk_on = [&](std::size_t i, std::size_t passed, std::size_t from,
                       std::size_t known_shared) {
        const member& m = tied[i];
        weighing_cursor lead_from = lead.cursor;
        weighing_cursor member_from = m.cursor;
        if (passed > 0) {
            lead_from = {.position = sites[passed - 1].end};
            member_from = {.position = from};
            collation_detail::count_weighing(lead_from.position - start);
        }
        walks[i] = by == rank_by::utf8
                       ? walk_on_weighing_alike<true>(lead_text, lead_from, lead_end, text(m),
                                                      member_from, known_shared, gathering)
                       : walk_on_weighing_alike<false>(lead_text, lead_from, lead_end, text(m),
                                                       member_from, known_shared, gathering);
    };
    for (std::size_t i = 1; i < tied.size(); ++i) {
        if (i + members_fetched_ahead < tied.size()) {
            const member& ahead = tied[i + members_fetched_ahead];
            ask_for_bytes(text(ahead).data() + ahead.cursor.position, 1);
        }
        if (again && walks[i].lead <= lead_end) continue;
        const member& m = tied[i];
        const std::string_view other = text(m);
        if (m.cursor.after_quote) {
            walk_on(i, 0, 0, unknown_shared);
            continue;
        }
        // Most members share the lead's bytes all the way, or up to where
        // one of its notation sites begins.
        const std::size_t position = m.cursor.position;
        const std::size_t shared =
            collation_detail::agreeing_length(lead_text.data() + start, other.data() + position,
                                              std::min(lead_end - start, other.size() - position));
        if (start + shared == lead_end) {
            collation_detail::count_weighing(shared);
            walks[i] = {lead_end, position + shared, false};
            continue;
        }
        // Where the bytes part as no two notations of a letter do, the
        // member is walked alone.
        if (!collation_detail::may_begin_notation(lead_text[start + shared]) ||
            !collation_detail::may_begin_notation(other[position + shared])) {
            walk_on(i, 0, position, shared);
            continue;
        }
        if (!sites_found) {
            collation_detail::find_notation_sites(lead_text, start, lead_end, gathering.notations,
                                                  by == rank_by::utf8);
            sites_found = true;
        }
        const std::size_t passed = static_cast<std::size_t>(
            std::upper_bound(sites.begin(), sites.end(), start + shared,
                             [](std::size_t place, const collation_detail::notation_site& site) {
                                 return place < site.end;
                             }) -
            sites.begin());
        const std::size_t from = passed == 0 ? position : position + sites[passed - 1].end - start;
        if (passed < sites.size() && sites[passed].at == start + shared)
            walkers.push_back({reinterpret_cast<const unsigned char*>(other.data()), other.size(),
                               from, i, passed});
        else
            walk_on(i, passed, from,
                    start + shared - (passed == 0 ? start : sites[passed - 1].end));
    }
    if (walkers.empty()) return;
    collation_detail::walk_along_notations(lead_text, gathering.notations, walkers);
    for (const collation_detail::notation_walker& walker : walkers) {
        if (walker.whole) {
            collation_detail::count_weighing(lead_end - start);
            walks[walker.line] = {lead_end, walker.position, false};
        } else {
            walk_on(walker.line, walker.sites_passed, walker.position, unknown_shared);
        }
    }
}

// The member's next weight from `cursor`, as the first byte of a head
// holds it; weighed byte by byte where the bytes tell it.
std::uint64_t ranking::weight_at(const member& m, weighing_cursor cursor) const {
    const std::string_view line = text(m);
    if (by == rank_by::raw_bytes)
        return cursor.position < line.size() ? static_cast<unsigned char>(line[cursor.position])
                                             : 0;
    std::size_t at = cursor.position;  // moved by the weighing, as its flag is
    bool after_quote = cursor.after_quote;
    const int weight = weigh_next_byte(reinterpret_cast<const unsigned char*>(line.data()), at,
                                       after_quote, by == rank_by::utf8);
    if (weight != no_weight)
        return static_cast<std::uint64_t>(weight + collation_detail::zero_weight_byte);
    unsigned char first[1];
    collation_detail::write_weights_from(line, line_weighing::utf8, cursor, first, 1);
    return first[0];
}

// Whether the member, whose walk with the lead stopped at `walk` short of
// the place that the others are walked to, parts from the lead at the
// lead's next weight from there.  The weights before agree, and every
// member that goes on with the lead further has the lead's weight there, so
// the member's own weight sorts it against them all, and its weights from
// there against those that part at the same place.  Its head is then set to
// that: in its first number (the others' is 1 << 62) `at`, how far along
// the leads it parts, below the lead, and the other way round above it;
// then its own next weights, as many as the head holds besides, behind
// which `walk` keeps its cursor; it is ended where they end.  A member whose
// weight there is the lead's cuts the walks back as before.  `known` holds
// the lead's weight at a place.
bool ranking::set_apart_if_parted(member& m, shared_walk& walk, const member& lead,
                                  lead_weight& known, std::uint64_t at) const {
    const std::string_view rest = text(m).substr(walk.member);
    const std::uint64_t nothing = by == rank_by::raw_bytes ? 0 : zero_weights;
    const bool markup_only =
        !walk.member_after_quote &&
        (by == rank_by::raw_bytes
             ? rest.empty()
             : std::all_of(rest.begin(), rest.end(), [](char c) {
                   return collation_detail::weightless_table[static_cast<unsigned char>(c)];
               }));
    const bool short_rest = markup_only || rest.size() <= soon;
    const weighing_cursor stop{.position = walk.member, .after_quote = walk.member_after_quote};
    // Behind the lead's cursor the walks stop where weighing starts afresh.
    if (known.place != walk.lead)
        known = {walk.lead,
                 weight_at(lead, walk.lead == lead.cursor.position
                                     ? lead.cursor
                                     : weighing_cursor{.position = walk.lead}),
                 0};
    if (!short_rest && known.set_apart == most_set_apart_at_one_place) return false;
    // A short rest is weighed at once; a longer one only once its first
    // weight parts it.
    member own{{}, true, m.entry, stop};
    if (markup_only)
        own.head.fill(nothing);
    else if (short_rest)
        weigh_on<head_length - 8>(own);
    const std::uint64_t own_weight = short_rest ? own.head[0] >> 56 : weight_at(m, stop);
    if (own_weight == known.weight) return false;
    if (!short_rest) {
        ++known.set_apart;
        weigh_on<head_length - 8>(own);
    }
    constexpr std::uint64_t side = std::uint64_t{1} << 62;
    m.head = {own_weight < known.weight ? at : 2 * side + (side - 1 - at), own.head[0], own.head[1],
              own.head[2]};
    m.ended = own.ended;
    walk.behind_own = own.cursor;
    walk.own_weighed = true;
    return true;
}

// Moves the cursors of `tied` over text that all of them weigh alike from
// their cursors on (walk_weighing_alike; the bytes as they are, for the
// bytes' order): the weights before the cursors still agree.  The probe
// doubles while it pays and stops once it does not, so comparing costs no
// more than about twice what it passes over, and a level's weighing
// besides.  A member that parts from the lead on the way, by ending or by
// its next weight, is set apart (set_apart_if_parted) rather than holding
// the others back, but for where many part at one place; and where
// the lead ends, a longer member leads on: lines each the beginning of the
// next part in one pass.  Returns how many were set apart, moved to the end
// of `tied` with their heads set.  `walks` is room for its findings.
//
// Each probe is a pass over every member's line, and each pass takes up
// every line again where reading memory costs most: lines that share some
// thousand bytes would be read in a dozen short pieces each.  So where
// `guess_probe` lets it, a large group's first probe is as long as three
// of its members agree with the lead (found as the probes find it, for
// those three alone), and a group that shares a long text is walked in one
// pass.  Where the guess fails (the group agrees less than half as far),
// each member was walked at most to the end of its own line, and
// `guess_probe` is cleared for the groups parted from this one, which
// probe from a head's length again: no line is walked so in vain twice.
constexpr std::size_t smallest_guessed_group = 16;
constexpr std::size_t members_along_notations = 8;
std::size_t ranking::skip_shared_text(std::span<member> tied, std::vector<shared_walk>& walks,
                                      lead_gathering& gathering, bool& guess_probe) const {
    const member& lead = tied[0];
    for (const member& m : tied) {
        if (m.cursor.taken != 0) return 0;
    }
    std::string_view lead_text = text(lead);
    auto looks_back = [&] {
        return by == rank_by::utf8 &&
               collation_detail::looks_back(lead_text.substr(lead.cursor.position));
    };
    if (looks_back()) return 0;
    auto walk = [&](const member& m, std::size_t lead_end) -> shared_walk {
        const std::string_view other = text(m);
        if (by == rank_by::plain)
            return walk_weighing_alike<false>(lead_text, lead.cursor, lead_end, other, m.cursor,
                                              gathering);
        if (by == rank_by::utf8)
            return walk_weighing_alike<true>(lead_text, lead.cursor, lead_end, other, m.cursor,
                                             gathering);
        const auto [lead_at, other_at] =
            walk_agreeing(lead_text, lead.cursor.position, lead_end, other, m.cursor.position,
                          other.size(), false);
        return {lead_at, other_at, false};
    };
    // The first probe: as far as the three agree with the lead, walked to
    // its last fresh place in windows that double as the probes do.
    std::size_t first_probe = head_length;
    if (guess_probe && tied.size() >= smallest_guessed_group) {
        const std::size_t start = lead.cursor.position;
        const std::size_t samples[] = {1, tied.size() / 2, tied.size() - 1};
        for (std::size_t probe = head_length;; probe *= 2) {
            const std::size_t window_end = std::min(lead_text.size(), start + probe);
            const std::size_t bound = last_fresh_place(lead_text, start, window_end, by);
            std::size_t fresh = bound;
            for (std::size_t i : samples) {
                if (fresh == start) break;
                gathering.gathered = false;
                gathering.walks_start = start;
                gathering.chunked = false;
                const std::size_t agreed = walk(tied[i], fresh).lead;
                if (agreed < fresh) fresh = last_fresh_place(lead_text, start, agreed, by);
            }
            first_probe = std::max(head_length, fresh - start);
            if (fresh < bound || fresh == start || window_end == lead_text.size()) break;
        }
    }
    const bool guessed = first_probe > head_length;
    if (guessed) guess_probe = false;  // until the first probe pays
    // Each member is walked to the lead's last fresh place in the probe,
    // which moves back when a member agrees less far but for one that parts;
    // only a member walked to a later one than the last is walked again.
    constexpr std::size_t asked_ahead = 1024;
    std::size_t walked = tied.size();  // the members still walked: the others are set apart
    lead_weight known;
    // Where the walks stand along the leads, for the members set apart: the
    // place of the lead's text at `origin` is `passed_before` along them.
    std::uint64_t passed_before = 0;
    std::size_t origin = lead.cursor.position;
    for (std::size_t probe = first_probe; walked > 1; probe *= 2) {
        const std::size_t start = lead.cursor.position;
        const std::size_t window_end = std::min(lead_text.size(), start + probe);
        std::size_t fresh = last_fresh_place(lead_text, start, window_end, by);
        if (fresh == start) break;
        walks.resize(walked);  // each is written before it is read
        gathering.gathered = false;
        gathering.walks_start = start;
        gathering.chunked = false;
        bool cut = false;
        bool cut_to_start = false;
        // Whether the member's walk, which stopped short of `fresh`, moves
        // the place back for all: false where it was set apart.
        auto cuts = [&](std::size_t i) {
            if (walks[i].lead >= fresh ||
                set_apart_if_parted(tied[i], walks[i], lead, known,
                                    passed_before + (walks[i].lead - origin)))
                return false;
            cut = true;
            fresh = last_fresh_place(lead_text, start, walks[i].lead, by);
            cut_to_start = fresh == start;
            return true;
        };
        // Many members by bytes or under -u are walked along the lead's
        // notation sites together; where the lead's cursor stands behind a
        // double quote, or before a combining diaeresis, which weighs by the
        // byte before it, each is walked alone.
        const std::span<member> going = tied.first(walked);
        if ((by == rank_by::plain || (by == rank_by::utf8 && !looks_back())) &&
            walked >= members_along_notations && !lead.cursor.after_quote) {
            // Those walked past a place that the walks are cut back to are
            // walked to it again.  Under -u one may stop short of it: the
            // walk alone cannot weigh a character from 128 up before a
            // notation that the place cuts, which the walk along the
            // notations passed whole.  Such a one cuts the walks as before.
            std::size_t walked_to = fresh;
            walk_along_notations(going, fresh, false, walks, gathering);
            for (;;) {
                for (std::size_t i = 1; i < walked && !cut_to_start; ++i)
                    if (!walks[i].own_weighed) cuts(i);
                if (cut_to_start || fresh == walked_to) break;
                walked_to = fresh;
                walk_along_notations(going, fresh, true, walks, gathering);
            }
            if (cut_to_start) break;
        } else {
            for (std::size_t i = 1; i < walked; ++i) {
                // The members lie apart in memory: each walk would first wait
                // for its member's bytes.  No more than the probe is asked
                // for, where many short walks go over text already at hand.
                if (i + 2 < walked) {
                    const std::string_view ahead =
                        text(tied[i + 2]).substr(tied[i + 2].cursor.position);
                    ask_for_bytes(ahead.data(),
                                  std::min({ahead.size(), asked_ahead, fresh - start}));
                }
                walks[i] = walk(tied[i], fresh);
                if (cuts(i) && cut_to_start) break;
            }
            if (cut_to_start) break;
        }
        // Those that part before the place are set apart; every other stands
        // at it or beyond.
        for (std::size_t i = 1; i < walked;) {
            if (walks[i].lead < fresh) {
                tied[i].cursor = walks[i].own_weighed
                                     ? walks[i].behind_own
                                     : weighing_cursor{.position = walks[i].member,
                                                       .after_quote = walks[i].member_after_quote};
                --walked;
                std::swap(tied[i], tied[walked]);
                std::swap(walks[i], walks[walked]);
                continue;
            }
            if (walks[i].lead != fresh) {
                walks[i] = walk(tied[i], fresh);
                assert(walks[i].lead == fresh);
            }
            ++i;
        }
        const std::size_t passed = fresh - start;
        tied[0].cursor = {.position = fresh};
        if (guessed && passed >= probe / 2) guess_probe = true;
        // Where the lead has no place left to walk to, the member with the
        // most text left, if any has more, leads on from where all agree.
        const bool lead_ends = !cut && window_end == lead_text.size();
        std::size_t longest = 0;
        std::size_t most_left = lead_text.size() - fresh;
        for (std::size_t i = 1; i < walked; ++i) {
            tied[i].cursor = {.position = walks[i].member,
                              .after_quote = walks[i].member_after_quote};
            if (lead_ends && text(tied[i]).size() - walks[i].member > most_left) {
                most_left = text(tied[i]).size() - walks[i].member;
                longest = i;
            }
        }
        if (longest != 0) {
            passed_before += fresh - origin;
            std::swap(tied[0], tied[longest]);
            origin = lead.cursor.position;
            lead_text = text(lead);
            known = {};
            if (looks_back()) break;
            continue;
        }
        if (passed < probe / 2) break;
    }
    return tied.size() - walked;
}

// Sorts members by their heads.  A group that parts one member at a level
// has nearly all heads alike: the members equal to a head that most of them
// likely share are put in the middle first, so that only the others are
// sorted.
void sort_by_heads(std::span<member> members) {
    const member& first = members.front();
    const member& middle = members[members.size() / 2];
    const member& last = members.back();
    const auto pivot = same_head(first, last) ? first.head : middle.head;
    auto below = std::partition(members.begin(), members.end(),
                                [&](const member& m) { return m.head < pivot; });
    auto above =
        std::partition(below, members.end(), [&](const member& m) { return m.head == pivot; });
    std::sort(members.begin(), below, head_less);
    std::sort(above, members.end(), head_less);
}

// Sorts members set apart on a walk (set_apart_if_parted) around those that
// go on, whose heads' first number is `going_on`: where they were set apart
// one after another along the lead, they stand sorted.
void sort_set_apart(std::span<member> members, std::uint64_t going_on) {
    auto below = std::partition(members.begin(), members.end(),
                                [&](const member& m) { return m.head[0] < going_on; });
    auto above = std::partition(below, members.end(),
                                [&](const member& m) { return m.head[0] == going_on; });
    if (!std::is_sorted(members.begin(), below, head_less))
        std::sort(members.begin(), below, head_less);
    if (!std::is_sorted(above, members.end(), head_less))
        std::sort(above, members.end(), head_less);
}

// Marks in `starts_new` where a run of equal heads begins among the sorted
// `members` (but for the first run), and adds to `pending` each run that
// does not end with its heads, as `parted`.  `first` is where `members`
// stand.
void split_into_runs(std::span<const member> members, std::size_t first,
                     std::vector<char>& starts_new, std::vector<tied_group>& pending, bool parted,
                     bool heads_idle = false, bool guess_probe = true) {
    for (std::size_t run = 0; run < members.size();) {
        std::size_t end = run + 1;
        bool all_ended = members[run].ended;
        while (end < members.size() && same_head(members[run], members[end]))
            all_ended &= members[end++].ended;
        if (run > 0) starts_new[first + run] = 1;
        if (end - run > 1 && !all_ended)
            pending.push_back({first + run, end - run, parted, heads_idle, guess_probe});
        run = end;
    }
}

// Under -d, how far ahead of the member that part_from_lead compares the
// bytes of another are asked for, and how many of them: members that read
// alike for long, as where lines differ in their notation only, are walked
// for a few hundred bytes or more, and would wait for most of those.
constexpr std::size_t members_asked_ahead = 4;
constexpr std::size_t bytes_asked_ahead = 2048;

// Under -d: sorts `tied` by where each member's key parts from the first
// one's, the lead's, and to which side.  Those below the lead that part from
// it earlier come first; those above that part earlier, last.  Members that
// part at the same key byte to the same side agree up to it, and their
// cursors are set there: they are a group to be ordered on.  The walks cost
// about the length each member agrees with the lead for, and move its cursor
// as far, so no text is walked twice; the groups are then weighed by heads,
// which parts those that differ at once.  Members that part at the same key
// byte are ordered by their own byte there too, below which the members
// that end there come.
void ranking::part_from_lead(std::span<member> tied, std::size_t first,
                             std::vector<char>& starts_new, std::vector<tied_group>& pending,
                             bool heads_idle) const {
    const std::string_view lead = text(tied[0]);
    const weighing_cursor lead_cursor = tied[0].cursor;
    tied[0].head = {1, 0, 0, 0};
    tied[0].ended = true;
    // The lead's element that its cursor stands within, as a long number,
    // is read once for all.
    const bool within = lead_cursor.taken != 0;
    collation_detail::reading_element lead_element;
    if (within) {
        lead_element =
            collation_detail::read_element(lead, lead_cursor.position, lead_cursor.weighed_before);
        collation_detail::count_weighing(lead_element.end - lead_cursor.position);
    }
    for (std::size_t i = 1; i < tied.size(); ++i) {
        // The members lie apart in memory: the bytes of one a few on are
        // asked for while this one is compared.
        if (i + members_asked_ahead < tied.size()) {
            const member& ahead = tied[i + members_asked_ahead];
            const std::string_view rest = text(ahead).substr(ahead.cursor.position);
            ask_for_bytes(rest.data(), std::min(rest.size(), bytes_asked_ahead));
        }
        member& m = tied[i];
        count_level();
        collation_detail::against_lead part = collation_detail::compare_with_lead(
            lead, lead_cursor, text(m), m.cursor, within ? &lead_element : nullptr);
        const std::uint64_t at = part.lead_cursor.position;
        const std::uint64_t taken = part.lead_cursor.taken;
        if (part.side == 0)
            m.head = {1, 0, 0, 0};
        else if (part.side < 0)
            m.head = {0, at, taken, part.own_byte};
        else
            m.head = {2, ~at, ~taken, part.own_byte};
        m.ended = part.ended;
        if (part.side != 0) m.cursor = part.cursor;
    }
    sort_by_heads(tied);
    split_into_runs(tied, first, starts_new, pending, true, heads_idle);
}

// Each pending group holds members whose weights agree up to their cursors.
// Sorts every group by the members' weights from there on and marks in
// `starts_new` each member that weighs more than the one before it.
void ranking::order_tied(std::span<member> members, std::vector<char>& starts_new,
                         std::vector<tied_group>& pending) const {
    std::vector<shared_walk> walks;
    lead_gathering gathering;
    while (!pending.empty()) {
        tied_group group = pending.back();
        pending.pop_back();
        std::span<member> tied = members.subspan(group.first, group.size);
        if (by == rank_by::reading && (!group.parted || group.heads_idle) &&
            worth_parting(lead_longest(tied))) {
            part_from_lead(tied, group.first, starts_new, pending, group.heads_idle);
            continue;
        }
        bool guess_probe = group.guess_probe;
        if (by != rank_by::reading) {
            const std::size_t set_apart = skip_shared_text(tied, walks, gathering, guess_probe);
            if (set_apart > 0) {
                // The others go on together, between those set apart.
                const std::array<std::uint64_t, 4> going_on = {std::uint64_t{1} << 62, 0, 0, 0};
                for (member& m : tied.first(tied.size() - set_apart)) {
                    m.head = going_on;
                    m.ended = false;
                }
                sort_set_apart(tied, going_on[0]);
                split_into_runs(tied, group.first, starts_new, pending, false, false, guess_probe);
                continue;
            }
        }
        for (member& m : tied) weigh_on(m);
        bool all_same = std::all_of(tied.begin(), tied.end(),
                                    [&](const member& m) { return same_head(m, tied[0]); });
        if (all_same) {
            bool all_ended =
                std::all_of(tied.begin(), tied.end(), [](const member& m) { return m.ended; });
            if (!all_ended)
                pending.push_back({group.first, group.size, false,
                                   by == rank_by::reading && (group.parted || group.heads_idle),
                                   guess_probe});
            continue;
        }
        sort_by_heads(tied);
        split_into_runs(tied, group.first, starts_new, pending, false, false, guess_probe);
    }
}

}  // namespace

std::vector<int> rank_entries(const std::vector<std::span<char>>& entries, rank_by by) {
    const ranking ranks{entries, by};
    std::vector<member> members;
    members.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        members.push_back(ranks.weigh_first(static_cast<int>(i)));
    if (!members.empty()) sort_by_heads(members);

    std::vector<char> starts_new(members.size(), 0);
    std::vector<tied_group> pending;
    split_into_runs(members, 0, starts_new, pending, false);
    // The members of a group that ties here are ordered from their starts,
    // where their cursors stand (the first heads were weighed without them):
    // what the group shares is mostly the same bytes, passed over unweighed.
    ranks.order_tied(members, starts_new, pending);

    std::vector<int> ordinals(entries.size());
    int ordinal = 0;
    for (std::size_t k = 0; k < members.size(); ++k) {
        ordinal += starts_new[k];
        ordinals[members[k].entry] = ordinal;
    }
    return ordinals;
}
