// SPDX-License-Identifier: MIT
// The program's stages on tables of strings, for the fuzz targets, the tests
// and the benchmarks: each builds an entry table of the lines, as reading
// them would, runs the stage on it and takes the texts back.
#ifndef KALMUNEX_REFERENCE_STRING_TABLES_H
#define KALMUNEX_REFERENCE_STRING_TABLES_H

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "collate/collate.h"
#include "entryfile/entryfile.h"
#include "rewrite/rewrite.h"

inline void sort_entries_in_german_order(std::vector<std::string>& lines,
                                         line_weighing weighing = line_weighing::plain) {
    entry_table table = make_entry_table(lines);
    sort_entries_in_german_order(table.entries, weighing);
    lines = texts_of(table.entries);
}

inline void strip_hidden_keys(std::vector<std::string>& lines) {
    entry_table table = make_entry_table(lines);
    strip_hidden_keys(table.entries);
    lines = texts_of(table.entries);
}

inline void replace_repeated_authors(std::vector<std::string>& lines, bool as_read = false) {
    entry_table table = make_entry_table(lines);
    replace_repeated_authors(table.entries, as_read);
    lines = texts_of(table.entries);
}

// `size` lines of up to `longest` pieces each, drawn from `pieces`: lines of
// few pieces weigh the same or nearly so in many ways.  With a `prefix`,
// about half of the lines begin with it.
inline std::vector<std::string> random_table(std::mt19937& random,
                                             const std::vector<std::string>& pieces,
                                             std::size_t size, std::size_t longest,
                                             const std::string& prefix = "") {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < size; ++i) {
        std::string line = !prefix.empty() && random() % 2 ? prefix : "";
        std::size_t length = random() % (longest + 1);
        for (std::size_t k = 0; k < length; ++k) line += pieces[random() % pieces.size()];
        lines.push_back(line);
    }
    return lines;
}

#endif
