// SPDX-License-Identifier: MIT
// Internal to collate: many lines walked along one lead at once where they
// spell the same text with umlauts written «\"u», «"u» or «ue» at random.
#ifndef KALMUNEX_COLLATE_NOTATION_WALK_H
#define KALMUNEX_COLLATE_NOTATION_WALK_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace collation_detail {

// A place of the lead where a line may spell an umlaut (or «"s») in any of
// its notations: «\"X», «"X» and «Xe» («ss» for «"s») weigh alike wherever
// the weighted byte before them is no double quote.  The lead's bytes from
// `from` up to `at` come before it, to be matched byte for byte.
struct notation_site {
    std::size_t from;
    std::size_t at;
    std::size_t end;  // behind the lead's own notation, where weighing starts afresh
    unsigned char letter;
    unsigned char spelled;  // what follows the letter where it is spelled out
};

// The lead's text from `start` up to `end`, read once for every line walked
// along it: its notation sites, and behind the last of them its bytes up to
// `end`.
struct lead_notations {
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<notation_site> sites;
    std::size_t tail_from() const { return sites.empty() ? start : sites.back().end; }
};

// Whether a notation of an umlaut or «"s» can begin with `byte`: where two
// lines that weigh alike part in their bytes at notations, both bytes do.
inline bool may_begin_notation(char byte) {
    return byte == '\\' || byte == '"' || byte == 'a' || byte == 'o' || byte == 'u' ||
           byte == 'A' || byte == 'O' || byte == 'U' || byte == 's';
}

// Finds the notation sites of `lead` from `start`, a place from which
// weighing starts afresh, up to `end`.  `Utf8`: under -u, where a character
// from 128 up may weigh nothing and a combining diaeresis weighs by the byte
// before it.
void find_notation_sites(std::string_view lead, std::size_t start, std::size_t end,
                         lead_notations& notations, bool utf8 = false);

// A line walked along the lead: from `position`, which stands where the
// lead's `start` does, or the end of the site before `sites_passed`, while
// its bytes are the lead's but at notation sites, where any notation of the
// site passes.  `sites_passed`: how many sites it passed then; `whole`: it
// came to the lead's end, at `position`.
struct notation_walker {
    const unsigned char* text;
    std::size_t size;
    std::size_t position;
    std::size_t line;  // which line it is, for the caller
    std::size_t sites_passed = 0;
    bool whole = false;
};

// Walks every walker along the lead, site by site for a few walkers at once:
// a site's bytes are compared for all of them in turn, so that what varies
// from line to line, the notation, is chosen without a branch, and the
// branches that remain go the same way for each.  A walker stops before the
// site or stretch where its bytes first part from the lead's otherwise.
void walk_along_notations(std::string_view lead, const lead_notations& notations,
                          std::span<notation_walker> walkers);

}  // namespace collation_detail

#endif
