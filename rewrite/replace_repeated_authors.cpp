#include "rewrite/rewrite.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

#include "author_groups.h"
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

// True when `entry` repeats the author of `previous`: both agree, with the
// author-neutral characters left out, from their first characters through the
// entry's second group end.  Where both hold the same bytes they agree
// whatever is neutral, so those stretches are passed over whole and only
// their braces counted.  Entries hold no NUL; the end of each reads as one.
bool same_author(std::string_view entry, std::string_view previous) {
    auto at = [](std::string_view text, std::size_t position) {
        return position < text.size() ? text[position] : '\0';
    };
    auto skip_neutral = [&](std::string_view text, std::size_t& position) {
        while (is_author_neutral(static_cast<unsigned char>(at(text, position))) > 0) ++position;
    };
    group_end_counter counter;
    std::size_t in_entry = 0;
    std::size_t in_previous = 0;
    for (;;) {
        std::size_t common =
            shared_length(entry.data() + in_entry, previous.data() + in_previous,
                          std::min(entry.size() - in_entry, previous.size() - in_previous));
        // Only the braces of the shared stretch count.
        std::string_view shared = entry.substr(in_entry, common);
        std::size_t next_open = shared.find('{');
        std::size_t next_close = shared.find('}');
        while (next_open != shared.npos || next_close != shared.npos) {
            if (next_open < next_close) {
                counter.closes_author('{');
                next_open = shared.find('{', next_open + 1);
                continue;
            }
            if (counter.closes_author('}')) return true;
            next_close = shared.find('}', next_close + 1);
        }
        in_entry += common;
        in_previous += common;
        skip_neutral(entry, in_entry);
        skip_neutral(previous, in_previous);
        char character = at(entry, in_entry);
        if (character == '\0' && at(previous, in_previous) == '\0') return false;
        if (character != at(previous, in_previous)) return false;
        if (counter.closes_author(character)) return true;
        ++in_entry;
        ++in_previous;
    }
}

// Rewrites the entry where it stands, its NUL moved behind the new text, and
// returns the new entry.
std::span<char> replace_author_groups(std::span<char> entry) {
    std::size_t second_group_end = find_author_end({entry.data(), entry.size()});
    if (second_group_end == entry.size()) return entry;  // no author groups
    std::size_t first_brace = std::string_view(entry.data(), entry.size()).find('{');

    constexpr std::string_view replacement = kill_name;
    std::size_t rest = second_group_end + 1;
    std::size_t rest_length = entry.size() - rest;  // the NUL moves along
    std::size_t rest_to = first_brace + 1 + replacement.size();
    assert(rest_to <= rest + most_added_by_replacing);
    std::memmove(entry.data() + rest_to, entry.data() + rest, rest_length + 1);
    std::memcpy(entry.data() + first_brace + 1, replacement.data(), replacement.size());
    return {entry.data(), rest_to + rest_length};
}

}  // namespace

void replace_repeated_authors(std::vector<std::span<char>>& entries) {
    auto text = [](std::span<char> entry) { return std::string_view(entry.data(), entry.size()); };
    // Backwards, so that each entry is compared with its predecessor as it
    // stood before any replacement.
    for (std::size_t slot = entries.size(); slot-- > 1;) {
        if (same_author(text(entries[slot]), text(entries[slot - 1])))
            entries[slot] = replace_author_groups(entries[slot]);
    }
}
