// Internal to rewrite: where the author groups of an entry end.
#ifndef KALMUNEX_REWRITE_AUTHOR_GROUPS_H
#define KALMUNEX_REWRITE_AUTHOR_GROUPS_H

#include <cstddef>
#include <string_view>

// Tracks the brace depth over every character; true at the second '}' after
// which the depth is 1.
struct group_end_counter {
    int depth = 0;
    int group_ends = 0;

    bool closes_author(char character) {
        if (character == '{') ++depth;
        if (character != '}') return false;
        --depth;
        return depth == 1 && ++group_ends == 2;
    }
};

// The position of the '}' that ends the entry's author groups, or the
// entry's size when it has none.
inline std::size_t find_author_end(std::string_view entry) {
    group_end_counter counter;
    std::size_t end = 0;
    while (end < entry.size() && !counter.closes_author(entry[end])) ++end;
    return end;
}

#endif
