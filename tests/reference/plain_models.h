// SPDX-License-Identifier: MIT
// The plain models that the fuzz targets and the tests check the program
// against: each rule written the simplest way, character by character.
#ifndef KALMUNEX_REFERENCE_PLAIN_MODELS_H
#define KALMUNEX_REFERENCE_PLAIN_MODELS_H

#include <string>
#include <string_view>
#include <vector>

#include "collate/collate.h"

// The entries that reading `input` keeps: every line, the last one without a
// line end too, without a CR right before its newline and cut at a NUL, but
// for those that then begin with "\indexentry".
inline std::vector<std::string> kept_lines(std::string_view input) {
    std::vector<std::string> lines;
    while (!input.empty()) {
        std::size_t end = input.find('\n');
        bool has_newline = end != std::string_view::npos;
        std::string line(input.substr(0, end));
        if (has_newline && !line.empty() && line.back() == '\r') line.pop_back();
        line = line.substr(0, line.find('\0'));
        if (!line.starts_with("\\indexentry")) lines.push_back(line);
        input.remove_prefix(has_newline ? end + 1 : input.size());
    }
    return lines;
}

// Hidden keys removed character by character.
inline std::string strip_keys_plainly(const std::string& entry) {
    std::string result;
    std::size_t brace_mark = 0;
    for (std::size_t read = 0; read < entry.size(); ++read) {
        if (entry[read] == '{') {
            brace_mark = result.size();
        } else if (entry[read] == '}' && read + 2 < entry.size() && entry[read + 1] == '@') {
            read += 2;
            result.resize(brace_mark);
        }
        result.push_back(entry[read]);
    }
    return result;
}

// Where the author groups of `text` end: the second '}' after which the
// brace depth is 1; npos where there is none.
inline std::size_t find_second_group_end_plainly(const std::string& text) {
    int depth = 0;
    int ends = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        if (text[position] == '{') ++depth;
        if (text[position] == '}' && --depth == 1 && ++ends == 2) return position;
    }
    return std::string::npos;
}

// The comparison as the manual states it, character by character: the two
// agree, with blank ' - @ \ ^ ` ~ left out, through the entry's second group
// end.
inline bool same_author_plainly(const std::string& entry, const std::string& previous) {
    auto neutral = [](char c) {
        return std::string_view(" '-@\\^`~").find(c) != std::string_view::npos;
    };
    std::size_t a = 0;
    std::size_t b = 0;
    int depth = 0;
    int ends = 0;
    for (;; ++a, ++b) {
        while (a < entry.size() && neutral(entry[a])) ++a;
        while (b < previous.size() && neutral(previous[b])) ++b;
        if (a == entry.size() || b == previous.size()) return false;
        if (entry[a] != previous[b]) return false;
        if (entry[a] == '{') ++depth;
        if (entry[a] == '}' && --depth == 1 && ++ends == 2) return true;
    }
}

// The walk backwards over the entries, `same` telling whether an entry
// repeats the author of the one before it, which then has its author groups
// replaced.
template <typename same_author_test>
void replace_authors_walking(std::vector<std::string>& entries, same_author_test same) {
    for (std::size_t slot = entries.size(); slot-- > 1;) {
        const std::string& entry = entries[slot];
        if (!same(entry, entries[slot - 1])) continue;
        std::size_t end = find_second_group_end_plainly(entry);
        std::size_t brace = entry.find('{');
        entries[slot] = entry.substr(0, brace + 1) + "\\Ikillname{}" + entry.substr(end + 1);
    }
}

// Repeated authors replaced by the walk and the comparison as the manual
// states them, character by character.
inline void replace_authors_plainly(std::vector<std::string>& entries) {
    replace_authors_walking(entries, same_author_plainly);
}

// Under -d: the text through each entry's author groups spelled as read
// (the author groups' braces kept), and the two spellings compared as
// above; an entry or a predecessor without author groups repeats nothing.
inline void replace_authors_as_read_plainly(std::vector<std::string>& entries) {
    auto spelled_author = [](const std::string& entry) {
        return spell_as_read(
            std::string_view(entry).substr(0, find_second_group_end_plainly(entry) + 1), 2);
    };
    replace_authors_walking(entries, [&](const std::string& entry, const std::string& previous) {
        return find_second_group_end_plainly(entry) != std::string::npos &&
               find_second_group_end_plainly(previous) != std::string::npos &&
               same_author_plainly(spelled_author(entry), spelled_author(previous));
    });
}

// Weight of every weighted character, the NUL included:
//  1. e (73) when the weighted character before is a double quote and this
//     one is not a lower-case s;
//  2. otherwise, for a double quote, the rank of the weighted character after
//     it (0 when it is the last);
//  3. otherwise its rank.
inline std::vector<int> model_weights(const std::string& line) {
    std::vector<int> weighted;
    for (unsigned char c : line)
        if (is_weightless(c) < 0) weighted.push_back(collation_rank(c));
    weighted.push_back(0);
    std::vector<int> weights;
    for (std::size_t i = 0; i < weighted.size(); ++i) {
        int w = weighted[i];
        if (i >= 1 && weighted[i - 1] == collation_rank('"') &&
            weighted[i] != collation_rank('s')) {
            w = collation_rank('e');
        } else if (weighted[i] == collation_rank('"')) {
            w = i + 1 < weighted.size() ? weighted[i + 1] : 0;
        }
        weights.push_back(w);
    }
    return weights;
}

// Position by position as signed numbers, the shorter continued with 0.
inline int model_compare(const std::string& a, const std::string& b) {
    std::vector<int> x = model_weights(a);
    std::vector<int> y = model_weights(b);
    for (std::size_t i = 0; i < x.size() || i < y.size(); ++i) {
        int wx = i < x.size() ? x[i] : 0;
        int wy = i < y.size() ? y[i] : 0;
        if (wx != wy) return wx < wy ? -1 : 1;
    }
    return 0;
}

#endif
