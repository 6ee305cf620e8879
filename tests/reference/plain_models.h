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

// Repeated authors replaced by the walk and the comparison as the manual
// states them, character by character.
inline void replace_authors_plainly(std::vector<std::string>& entries) {
    auto neutral = [](char c) {
        return std::string_view(" '-@\\^`~").find(c) != std::string_view::npos;
    };
    auto second_group_end = [](const std::string& text, std::size_t position, int& depth,
                               int& ends) {
        if (text[position] == '{') ++depth;
        if (text[position] != '}') return false;
        return --depth == 1 && ++ends == 2;
    };
    auto same_author = [&](const std::string& entry, const std::string& previous) {
        std::size_t a = 0;
        std::size_t b = 0;
        int depth = 0;
        int ends = 0;
        for (;; ++a, ++b) {
            while (a < entry.size() && neutral(entry[a])) ++a;
            while (b < previous.size() && neutral(previous[b])) ++b;
            if (a == entry.size() || b == previous.size()) return false;
            if (entry[a] != previous[b]) return false;
            if (second_group_end(entry, a, depth, ends)) return true;
        }
    };
    for (std::size_t slot = entries.size(); slot-- > 1;) {
        const std::string& entry = entries[slot];
        if (!same_author(entry, entries[slot - 1])) continue;
        int depth = 0;
        int ends = 0;
        std::size_t end = 0;
        while (!second_group_end(entry, end, depth, ends)) ++end;
        std::size_t brace = entry.find('{');
        entries[slot] = entry.substr(0, brace + 1) + "\\Ikillname{}" + entry.substr(end + 1);
    }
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
