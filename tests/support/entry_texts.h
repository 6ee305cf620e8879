// SPDX-License-Identifier: MIT
// Entry files for the runs of the binary that write an output.
#ifndef KALMUNEX_TESTS_ENTRY_TEXTS_H
#define KALMUNEX_TESTS_ENTRY_TEXTS_H

#include <cstddef>
#include <string>
#include <vector>

// What an output holds before a run replaces it.
inline const std::string old_output = "{{Alt}{Text}}{1}\n";

// Lines that sort in reverse, `line_size` bytes each; and their sorted text.
struct bibliography {
    std::string unsorted;
    std::string sorted;
};

inline bibliography make_bibliography(int lines, std::size_t line_size, char filler) {
    std::vector<std::string> all;
    for (int i = 0; i < lines; ++i) {
        std::string line = "Eintrag " + std::to_string(100000 + i) + " ";
        all.push_back(line + std::string(line_size - line.size(), filler));
    }
    bibliography made;
    for (auto line = all.rbegin(); line != all.rend(); ++line) made.unsorted += *line + "\n";
    for (const std::string& line : all) made.sorted += line + "\n";
    return made;
}

#endif
