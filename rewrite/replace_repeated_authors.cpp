// SPDX-License-Identifier: MIT
#include "rewrite/rewrite.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>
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

// Gathers the characters of `text` from `at` up to `end` that are not
// author neutral into `kept`, until it holds `wanted`; moves `at` behind the
// last byte read and returns how many it holds.  Each byte is stored, and
// counted only when it is kept.
constexpr std::size_t squeezed_chunk = 64;
std::size_t squeeze(std::string_view text, std::size_t& at, std::size_t end, char* kept,
                    std::size_t wanted) {
    std::size_t count = 0;
    auto take = [&](char character) {
        kept[count] = character;
        count += author_neutral_table[static_cast<unsigned char>(character)] ? 0 : 1;
    };
    for (; end - at >= 8 && wanted - count >= 8; at += 8)
        for (int i = 0; i < 8; ++i) take(text[at + i]);
    while (at < end && count < wanted) take(text[at++]);
    return count;
}

// True when `entry` repeats the author of `previous`: both agree, with the
// author-neutral characters left out, from their first characters through the
// entry's second group end.  Where both hold the same bytes they agree
// whatever is neutral, so those stretches are compared eight bytes at a
// time; elsewhere the characters that count are gathered from both in
// chunks, and the chunks compared.  Nothing behind the entry's author is read.
bool same_author(std::string_view entry, std::string_view previous) {
    const std::size_t author_end = find_author_end(entry);
    if (author_end == entry.size()) return false;
    const std::size_t end = author_end + 1;
    std::size_t in_entry = 0;
    std::size_t in_previous = 0;
    char own[squeezed_chunk];
    char theirs[squeezed_chunk];
    for (;;) {
        std::size_t common = shared_length(entry.data() + in_entry, previous.data() + in_previous,
                                           std::min(end - in_entry, previous.size() - in_previous));
        in_entry += common;
        in_previous += common;
        if (in_entry == end) return true;
        std::size_t count = squeeze(entry, in_entry, end, own, squeezed_chunk);
        if (squeeze(previous, in_previous, previous.size(), theirs, count) != count ||
            std::memcmp(own, theirs, count) != 0)
            return false;
    }
}

// Rewrites the entry where it stands, its NUL moved behind the new text, and
// returns the new entry.
std::span<char> replace_author_groups(std::span<char> entry) {
    std::string_view text(entry.data(), entry.size());
    std::size_t second_group_end = find_author_end(text);
    if (second_group_end == text.size()) return entry;  // no author groups
    std::size_t first_brace = text.find('{');

    constexpr std::string_view replacement = kill_name;
    std::size_t rest = second_group_end + 1;
    std::size_t rest_length = entry.size() - rest;  // the NUL moves along
    std::size_t rest_to = first_brace + 1 + replacement.size();
    assert(rest_to <= rest + most_added_by_replacing);
    std::memmove(entry.data() + rest_to, entry.data() + rest, rest_length + 1);
    std::memcpy(entry.data() + first_brace + 1, replacement.data(), replacement.size());
    return {entry.data(), rest_to + rest_length};
}

// The text through the author groups; empty where there are none.
std::string_view author_part(std::string_view entry) {
    std::size_t author_end = find_author_end(entry);
    return author_end == entry.size() ? std::string_view() : entry.substr(0, author_end + 1);
}

// Under -d: both authors spelled as read, the author groups' own braces
// kept, agree as same_author compares.
bool same_author_as_read(std::string_view entry, std::string_view previous) {
    std::string_view author = author_part(entry);
    std::string_view previous_author = author_part(previous);
    if (author.empty() || previous_author.empty()) return false;
    constexpr int author_group_depth = 2;
    return same_author(spell_as_read(author, author_group_depth),
                       spell_as_read(previous_author, author_group_depth));
}

}  // namespace

void replace_repeated_authors(std::vector<std::span<char>>& entries, bool as_read) {
    auto text = [](std::span<char> entry) { return std::string_view(entry.data(), entry.size()); };
    // Backwards, so that each entry is compared with its predecessor as it
    // stood before any replacement.
    for (std::size_t slot = entries.size(); slot-- > 1;) {
        std::string_view entry = text(entries[slot]);
        std::string_view previous = text(entries[slot - 1]);
        if (as_read ? same_author_as_read(entry, previous) : same_author(entry, previous))
            entries[slot] = replace_author_groups(entries[slot]);
    }
}
