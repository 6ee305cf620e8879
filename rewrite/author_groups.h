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

// The top bit of each of the eight bytes that may be a brace: one from '{'
// to '}' in its low seven bits.  With the top bits cleared, adding 0x80 -
// '{' sets a byte's top bit from '{' up, adding 0x7f - '}' above '}', and
// neither carries into the next byte.
inline std::uint64_t maybe_braces(std::uint64_t block) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t tops = ones << 7;
    const std::uint64_t low = block & ~tops;
    return (low + ones * (0x80 - '{')) & ~(low + ones * (0x7f - '}')) & tops;
}

// The position of the '}' that ends the entry's author groups, the second
// '}' after which the brace depth is 1, or the entry's size when it has
// none.  Text without braces is passed sixteen bytes at a time, and eight
// bytes at once where the depth cannot come down to 1 in them, as in runs of
// braces.
inline std::size_t find_author_end(std::string_view entry) {
    const char* const text = entry.data();
    const std::size_t size = entry.size();
    int depth = 0;
    int group_ends = 0;
    std::size_t at = 0;
    while (at < size) {
        while (size - at >= 16 &&
               (maybe_braces(load_block(text + at)) | maybe_braces(load_block(text + at + 8))) == 0)
            at += 16;
        if (size - at >= 8) {
            std::uint64_t block = load_block(text + at);
            int closes = count_bytes(block, '}');
            if (depth - closes > 1 || closes == 0) {
                depth += count_bytes(block, '{') - closes;
                at += 8;
                continue;
            }
        }
        char character = text[at];
        if (character == '{') ++depth;
        if (character == '}' && --depth == 1 && ++group_ends == 2) return at;
        ++at;
    }
    return size;
}

#endif
