// SPDX-License-Identifier: MIT
#include "rewrite/rewrite.h"

#include <cassert>
#include <cstring>
#include <string_view>

namespace {

// The first '@' from `from` on, which must be 1 or more, that ends a key: a
// '}' stands right before it and a character follows it.  Every other '@' is
// copied like any character, so the search passes it by: behind an '@' that
// ends no key, it looks for the next '}' instead, which any later key end
// stands behind, so that text full of one of the two is passed by the
// library's search for the other.
std::size_t next_key_end(std::string_view text, std::size_t from) {
    constexpr std::size_t none = std::string_view::npos;
    for (;;) {
        std::size_t at = text.find('@', from);
        if (at == none || (text[at - 1] == '}' && at + 1 < text.size())) return at;
        std::size_t close = text.find('}', at + 1);
        if (close == none) return none;
        if (close + 2 < text.size() && text[close + 1] == '@') return close + 1;
        from = close + 1;
    }
}

// Rebuilt in place: the write position never passes the read position.  Every
// key end holds an '@', so the text between two key ends moves as one block.
// Returns the new length.
std::size_t strip_keys_of(std::span<char> entry) {
    std::size_t length = entry.size();
    char* text = entry.data();
    std::string_view whole(text, length);
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t brace_mark = 0;  // where the most recent '{' was written

    auto copy_up_to = [&](std::size_t end) {
        std::size_t last_brace = std::string_view(text + read, end - read).rfind('{');
        if (last_brace != std::string_view::npos) brace_mark = write + last_brace;
        if (write != read) std::memmove(text + write, text + read, end - read);
        write += end - read;
        read = end;
    };

    // The search starts behind `read`: an '@' at `read` stands first in the
    // entry, or follows the character after a key end, which is copied as it
    // is; neither ends a key.
    for (;;) {
        std::size_t at = next_key_end(whole, read + 1);
        if (at == std::string_view::npos) break;
        // Everything from the most recent '{' through the '@' goes.
        copy_up_to(at - 1);
        read = at + 1;
        write = brace_mark;
        // The character after the key end is copied as it is: a '}' there
        // begins no key end.
        text[write++] = text[read++];
        assert(write <= read);
    }
    copy_up_to(length);
    if (write != length) text[write] = '\0';  // an entry without keys stays untouched
    return write;
}

}  // namespace

void strip_hidden_keys(std::vector<std::span<char>>& entries) {
    for (std::span<char>& entry : entries) entry = entry.first(strip_keys_of(entry));
}

std::vector<std::pair<std::size_t, std::size_t>> find_hidden_keys(std::string_view text) {
    // strip_keys_of's walk, in the text's own positions: `mark` is where the
    // character at its brace mark came from.
    std::vector<std::pair<std::size_t, std::size_t>> keys;
    std::size_t read = 0;
    std::size_t mark = 0;
    for (;;) {
        std::size_t at = text.find('@', read + 1);
        if (at == std::string_view::npos) break;
        std::size_t last_brace = text.substr(read, at - 1 - read).rfind('{');
        if (last_brace != std::string_view::npos) mark = read + last_brace;
        read = at - 1;
        if (text[read] == '}' && at + 1 < text.size()) {
            keys.emplace_back(mark, at + 1);
            mark = at + 1;
            read = at + 2;
        } else {
            if (text[read] == '{') mark = read;
            ++read;
        }
    }
    return keys;
}
