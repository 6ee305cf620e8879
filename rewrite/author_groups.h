// SPDX-License-Identifier: MIT
// Internal to rewrite: where the author groups of an entry end.
#ifndef KALMUNEX_REWRITE_AUTHOR_GROUPS_H
#define KALMUNEX_REWRITE_AUTHOR_GROUPS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Eight bytes of a text as one number.
inline std::uint64_t load_block(const char* bytes) {
    std::uint64_t block;
    std::memcpy(&block, bytes, 8);
    return block;
}

// How many of the eight bytes are `byte`.  Each byte is tested on its own,
// no carry crossing from one to the next, and leaves 1 in its low bit when
// it matches; the multiplication adds the eight up in the top byte.
inline int count_bytes(std::uint64_t block, char byte) {
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
    std::uint64_t zeroed = block ^ (0x0101010101010101u * static_cast<unsigned char>(byte));
    std::uint64_t matches = (~(((zeroed & lows) + lows) | zeroed) & ~lows) >> 7;
    return static_cast<int>((matches * 0x0101010101010101u) >> 56);
}

// The position of the '}' that ends the entry's author groups, the second
// '}' after which the brace depth is 1, or the entry's size when it has
// none.  Eight bytes are passed at once where the depth cannot come down to
// 1 in them, in runs of braces as well as in text without any.
inline std::size_t find_author_end(std::string_view entry) {
    int depth = 0;
    int group_ends = 0;
    std::size_t at = 0;
    while (at < entry.size()) {
        if (at + 8 <= entry.size()) {
            std::uint64_t block = load_block(entry.data() + at);
            int opens = count_bytes(block, '{');
            int closes = count_bytes(block, '}');
            if (depth - closes > 1 || closes == 0) {
                depth += opens - closes;
                at += 8;
                continue;
            }
        }
        char character = entry[at];
        if (character == '{') ++depth;
        if (character == '}' && --depth == 1 && ++group_ends == 2) return at;
        ++at;
    }
    return entry.size();
}

#endif
