// SPDX-License-Identifier: MIT
#include <string_view>

#include "author_groups.h"
#include "rewrite/rewrite.h"

std::vector<std::string> restore_repeated_authors(const std::vector<std::span<char>>& entries) {
    std::vector<std::string> restored;
    restored.reserve(entries.size());
    constexpr std::string_view replacement = kill_name;
    for (std::span<char> entry : entries) {
        std::string_view text(entry.data(), entry.size());
        std::size_t brace = text.find('{');
        // The author comes from the restored entry, not the one read, so of three entries by one
        // author the third copies what the second was given. The first has none before it; the
        // test for empty keeps back() off an empty vector.
        std::size_t author_end = restored.empty() ? 0 : find_author_end(restored.back());
        if (brace == text.npos || !text.substr(brace + 1).starts_with(replacement) ||
            restored.empty() || author_end == restored.back().size()) {
            restored.emplace_back(text);
            continue;
        }
        // The author of the entry before: from behind its first '{' through
        // the end of its author groups.
        const std::string& before = restored.back();
        std::size_t before_brace = before.find('{');
        // author_end is the last position taken: with the brace at 0 and author_end at 16,
        // positions 1 to 16 are copied.
        std::string author = before.substr(before_brace + 1, author_end - before_brace);
        restored.push_back(std::string(text.substr(0, brace + 1)) + author +
                           std::string(text.substr(brace + 1 + replacement.size())));
    }
    return restored;
}
