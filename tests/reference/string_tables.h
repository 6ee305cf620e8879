// The program's stages on tables of strings, for the fuzz targets, the tests
// and the benchmarks: each builds an entry table of the lines, as reading
// them would, runs the stage on it and takes the texts back.
#ifndef KALMUNEX_REFERENCE_STRING_TABLES_H
#define KALMUNEX_REFERENCE_STRING_TABLES_H

#include <string>
#include <vector>

#include "collate/collate.h"
#include "entryfile/entryfile.h"
#include "rewrite/rewrite.h"

inline void sort_entries_in_german_order(std::vector<std::string>& lines,
                                         line_weighing weighing = line_weighing::bytes) {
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

#endif
