// SPDX-License-Identifier: MIT
// Internal to index: an \indexentry line taken apart in makeindex's syntax.
#ifndef KALMUNEX_INDEX_PARSE_INDEX_ENTRY_H
#define KALMUNEX_INDEX_PARSE_INDEX_ENTRY_H

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "index/index.h"

// One level as written: its key, and its text (the same where there is no
// '@').
struct index_level {
    std::string_view key;
    std::string_view text;
};

struct parsed_index_entry {
    std::size_t levels_begin = 0;  // behind the entry's '{'
    std::size_t levels_end = 0;    // at the '|' of the encapsulator, or the closing '}'
    std::array<index_level, 3> levels;
    std::size_t level_count = 0;
};

inline constexpr std::string_view index_entry_mark = "\\indexentry";

// Takes apart `line`, an index entry whose mark ends at `behind_mark` (a
// line kept without its mark: 0).
std::variant<parsed_index_entry, index_fault> parse_index_entry(
    std::string_view line, std::size_t behind_mark = index_entry_mark.size());

// The same into `entry`, which holds nothing of use after a fault.
std::optional<index_fault> parse_index_entry(std::string_view line, std::size_t behind_mark,
                                             parsed_index_entry& entry);

// Whether the braces that makeindex counts in a part of an entry pair, none
// closing before it opens (quoted and escaped braces do not count).
bool braces_pair(std::string_view written);

// Whether the part's character before `position` escapes the one there.
bool escapes_next(std::string_view written, std::size_t position);

// A part of an entry as TeX sees it, without makeindex's quoting: every
// quote character that quotes is left out.  `starts` gives, for each
// character, where its writing (the quote included) begins in the part.
struct unquoted_text {
    std::string text;
    std::vector<std::size_t> starts;
    bool ends_escaping = false;  // its last character escapes what follows the part
};

unquoted_text unquote(std::string_view written);

#endif
