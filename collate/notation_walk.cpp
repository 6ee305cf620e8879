// SPDX-License-Identifier: MIT
#include "notation_walk.h"

#include <algorithm>
#include <array>

#include "byte_blocks.h"
#include "collation_tables.h"
#include "reading_order.h"
#include "utf8_sort_form.h"

namespace collation_detail {

namespace {

// Whether `count` bytes from `first` and `second` are the same: eight at a
// time, the last eight overlapping those before where `count` is no multiple
// of eight, and with one branch on the outcome.
bool same_bytes(const unsigned char* first, const unsigned char* second, std::size_t count) {
    if (count < 8) {
        for (std::size_t i = 0; i < count; ++i)
            if (first[i] != second[i]) return false;
        return true;
    }
    std::uint64_t differ = load_block(first + count - 8) ^ load_block(second + count - 8);
    for (std::size_t i = 0; i + 8 <= count; i += 8)
        differ |= load_block(first + i) ^ load_block(second + i);
    return differ == 0;
}

unsigned char spelled_after(unsigned char letter) {
    return letter == 's' ? 's' : 'e';
}

// How far ahead of a walker its bytes are asked for: some sites further.
constexpr std::size_t fetched_ahead = 256;

// Walkers walked together: as many as keep their branches alike while the
// bytes that each has ahead stay near.
constexpr std::size_t walkers_at_once = 16;

void walk_block(std::string_view lead_text, const lead_notations& notations,
                std::span<notation_walker> walkers) {
    const auto* lead = reinterpret_cast<const unsigned char*>(lead_text.data());
    std::array<bool, walkers_at_once> going{};
    std::size_t left = walkers.size();
    std::fill_n(going.begin(), walkers.size(), true);
    std::size_t first = walkers[0].sites_passed;
    for (const notation_walker& walker : walkers) first = std::min(first, walker.sites_passed);
    for (std::size_t k = first; k < notations.sites.size() && left > 0; ++k) {
        const notation_site& site = notations.sites[k];
        const std::size_t before = site.at - site.from;
        const std::uint32_t letter = site.letter;
        const std::uint32_t site_marked = '\\' | '"' << 8 | letter << 16;
        const std::uint32_t site_quoted = '"' | letter << 8;
        const std::uint32_t site_spelled = letter | std::uint32_t{site.spelled} << 8;
        for (std::size_t w = 0; w < walkers.size(); ++w) {
            notation_walker& walker = walkers[w];
            if (!going[w] || k < walker.sites_passed) continue;
            const std::size_t at = walker.position + before;
            ask_for_bytes(reinterpret_cast<const char*>(walker.text) +
                              std::min(at + fetched_ahead, walker.size),
                          1);
            // The three bytes from `at` are there to read: the line's end
            // follows it.
            if (at + 2 > walker.size ||
                !same_bytes(lead + site.from, walker.text + walker.position, before)) {
                going[w] = false;
                --left;
                continue;
            }
            // The three bytes as one number, each notation a value of it.
            const unsigned char* bytes = walker.text + at;
            const std::uint32_t read = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
            const std::uint32_t pair = read & 0xFFFF;
            const auto marked = static_cast<std::size_t>(read == site_marked);
            // None of the three differences is zero where the product is
            // not: a product that a branch on each would have to guess.
            const std::uint64_t misses =
                std::uint64_t{read ^ site_marked} * (pair ^ site_quoted) * (pair ^ site_spelled);
            if (misses != 0) {
                going[w] = false;
                --left;
                continue;
            }
            walker.position = at + 2 + marked;
            walker.sites_passed = k + 1;
        }
    }
    const std::size_t tail_from = notations.tail_from();
    const std::size_t tail = notations.end - tail_from;
    for (std::size_t w = 0; w < walkers.size(); ++w) {
        notation_walker& walker = walkers[w];
        if (!going[w] || walker.position + tail > walker.size ||
            !same_bytes(lead + tail_from, walker.text + walker.position, tail))
            continue;
        walker.position += tail;
        walker.whole = true;
    }
}

}  // namespace

void find_notation_sites(std::string_view lead_text, std::size_t start, std::size_t end,
                         lead_notations& notations, bool utf8) {
    const auto* lead = reinterpret_cast<const unsigned char*>(lead_text.data());
    notations.start = start;
    notations.end = end;
    notations.sites.clear();
    std::size_t from = start;
    // Whether the weighted byte before is a double quote, which would weigh
    // the notations apart: at `start` it is not.
    bool after_quote = false;
    for (std::size_t at = start; at + 2 <= end;) {
        const unsigned char byte = lead[at];
        const unsigned char next = lead[at + 1];
        const bool quoted = byte == '"' && is_ascii_letter(next);
        const bool spelled_out = (takes_umlaut(byte) || byte == 's') && next == spelled_after(byte);
        // Under -u a combining diaeresis behind the notation weighs by its
        // last byte, which the notations do not share: there the line's
        // bytes must be the lead's.
        const bool looked_back = utf8 && looks_back(lead_text.substr(at + 2));
        if (!after_quote && (quoted || spelled_out) && !looked_back) {
            const unsigned char letter = quoted ? next : byte;
            const std::size_t site_at = quoted && at > from && lead[at - 1] == '\\' ? at - 1 : at;
            notations.sites.push_back({from, site_at, at + 2, letter, spelled_after(letter)});
            at += 2;
            from = at;
            continue;
        }
        // Under -u a character from 128 up may weigh nothing, as a
        // combining mark does, and never gives a double quote: it is taken
        // to leave the double quote before it waiting.
        if (!weightless_table[byte] && (!utf8 || byte < 0x80)) after_quote = byte == '"';
        ++at;
    }
}

void walk_along_notations(std::string_view lead, const lead_notations& notations,
                          std::span<notation_walker> walkers) {
    // The first bytes of each walker are asked for one block of walkers
    // ahead; those further on, as each walks (walk_block).
    const std::size_t first_bytes = std::min(notations.end - notations.start, fetched_ahead);
    auto fetch_starts = [&](std::size_t first) {
        for (std::size_t w = first; w < std::min(first + walkers_at_once, walkers.size()); ++w) {
            const notation_walker& walker = walkers[w];
            const std::size_t end = std::min(walker.position + first_bytes, walker.size);
            ask_for_bytes(reinterpret_cast<const char*>(walker.text) + walker.position,
                          end - walker.position);
        }
    };
    fetch_starts(0);
    for (std::size_t first = 0; first < walkers.size(); first += walkers_at_once) {
        fetch_starts(first + walkers_at_once);
        walk_block(lead, notations,
                   walkers.subspan(first, std::min(walkers_at_once, walkers.size() - first)));
    }
}

}  // namespace collation_detail
