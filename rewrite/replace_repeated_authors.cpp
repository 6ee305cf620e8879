#include "rewrite/rewrite.h"

#include <array>
#include <string_view>

namespace {

constexpr std::string_view kill_name = "\\Ikillname{}";

constexpr std::array<bool, 256> make_author_neutral_table() {
    std::array<bool, 256> neutral{};
    for (unsigned char c : {' ', '\'', '-', '@', '\\', '^', '`', '~'}) neutral[c] = true;
    return neutral;
}

constexpr std::array<bool, 256> author_neutral_table = make_author_neutral_table();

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

void replace_author_groups(std::string& entry) {
    group_end_counter counter;
    std::size_t second_group_end = 0;
    while (second_group_end < entry.size() && !counter.closes_author(entry[second_group_end]))
        ++second_group_end;
    if (second_group_end == entry.size()) return;  // no author groups
    std::size_t first_brace = entry.find('{');

    std::string rewritten;
    rewritten.reserve(first_brace + 1 + kill_name.size() + entry.size() - second_group_end);
    rewritten.append(entry, 0, first_brace + 1);
    rewritten.append(kill_name);
    rewritten.append(entry, second_group_end + 1);
    entry = std::move(rewritten);
}

}  // namespace

int is_author_neutral(unsigned char character) {
    return author_neutral_table[character] ? 1 : -1;
}

bool same_author(const char* entry, const char* previous) {
    auto skip_neutral = [](const char*& position) {
        while (is_author_neutral(static_cast<unsigned char>(*position)) > 0) ++position;
    };
    group_end_counter counter;
    for (;; ++entry, ++previous) {
        skip_neutral(entry);
        skip_neutral(previous);
        if (*entry == '\0' && *previous == '\0') return false;
        if (*entry != *previous) return false;
        if (counter.closes_author(*entry)) return true;
    }
}

void replace_repeated_authors(std::vector<std::string>& entries) {
    // Backwards, so that each entry is compared with its predecessor as it
    // stood before any replacement.
    for (std::size_t slot = entries.size(); slot-- > 1;) {
        if (same_author(entries[slot].c_str(), entries[slot - 1].c_str()))
            replace_author_groups(entries[slot]);
    }
}
