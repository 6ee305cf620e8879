// SPDX-License-Identifier: MIT
// Internal to entryfile: which lines are kept, and as what.
#ifndef KALMUNEX_ENTRYFILE_KEPT_LINES_H
#define KALMUNEX_ENTRYFILE_KEPT_LINES_H

#include <string_view>

inline constexpr std::string_view index_entry_mark = "\\indexentry";

inline bool is_index_entry(std::string_view line) {
    return line.starts_with(index_entry_mark);
}

// The text of a line as it is kept: without a carriage return that stands
// directly before the newline, and only up to a NUL.
inline std::string_view kept_text(std::string_view line, bool ended_by_newline) {
    if (ended_by_newline && line.ends_with('\r')) line.remove_suffix(1);
    return line.substr(0, line.find('\0'));
}

#endif
