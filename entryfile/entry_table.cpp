// SPDX-License-Identifier: MIT
#include "entryfile/entryfile.h"

#include "entry_storage.h"

// Turns lines in memory into a table and back into strings. Lines of 3 and 5 bytes ask for 1 + 12
// + 14 = 27 bytes; numbering follows each keep, so it starts at 1.
entry_table make_entry_table(const std::vector<std::string>& lines) {
    entry_table table;
    std::size_t size = 1;
    for (const std::string& line : lines) size += line.size() + 1 + entry_growth;
    entry_storage storage{table, size};  // one block for all
    for (const std::string& line : lines) {
        keep_entry(storage, line);
        table.line_numbers.push_back(table.entries.size());
    }
    return table;
}

// Copies by each span's size, not up to a NUL, so the strings stay valid after the table is gone.
std::vector<std::string> texts_of(const std::vector<std::span<char>>& entries) {
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (std::span<char> entry : entries) texts.emplace_back(entry.data(), entry.size());
    return texts;
}
