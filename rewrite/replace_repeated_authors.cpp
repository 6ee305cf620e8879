#include "rewrite/rewrite.h"

#include <array>
#include <string_view>

#include "collate/collate.h"

namespace {

// The markup that weighs nothing in the sort, but for the braces, which
// delimit the author groups.
std::array<bool, 256> make_author_neutral_table() {
    std::array<bool, 256> neutral{};
    for (int byte = 0; byte < 256; ++byte) {
        auto character = static_cast<unsigned char>(byte);
        neutral[byte] = is_weightless(character) > 0 && character != '{' && character != '}';
    }
    return neutral;
}

const std::array<bool, 256> author_neutral_table = make_author_neutral_table();

// 1 for the characters that same_author passes over, otherwise -1.
int is_author_neutral(unsigned char character) {
    return author_neutral_table[character] ? 1 : -1;
}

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

// True when `entry` repeats the author of `previous`: both agree, with the
// author-neutral characters left out, from their first characters through the
// entry's second group end.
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

void replace_author_groups(std::string& entry) {
    group_end_counter counter;
    std::size_t second_group_end = 0;
    while (second_group_end < entry.size() && !counter.closes_author(entry[second_group_end]))
        ++second_group_end;
    if (second_group_end == entry.size()) return;  // no author groups
    std::size_t first_brace = entry.find('{');

    constexpr std::string_view replacement = kill_name;
    std::string rewritten;
    rewritten.reserve(first_brace + 1 + replacement.size() + entry.size() - second_group_end);
    rewritten.append(entry, 0, first_brace + 1);
    rewritten.append(replacement);
    rewritten.append(entry, second_group_end + 1);
    entry = std::move(rewritten);
}

}  // namespace

void replace_repeated_authors(std::vector<std::string>& entries) {
    // Backwards, so that each entry is compared with its predecessor as it
    // stood before any replacement.
    for (std::size_t slot = entries.size(); slot-- > 1;) {
        if (same_author(entries[slot].c_str(), entries[slot - 1].c_str()))
            replace_author_groups(entries[slot]);
    }
}
