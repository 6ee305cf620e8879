// SPDX-License-Identifier: MIT
// Internal to collate: eight bytes of a line at once, for the loops that pass
// over plain text.
#ifndef KALMUNEX_COLLATE_BYTE_BLOCKS_H
#define KALMUNEX_COLLATE_BYTE_BLOCKS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "collate/collate.h"

namespace collation_detail {

inline std::uint64_t load_block(const void* bytes) {
    std::uint64_t block;
    std::memcpy(&block, bytes, 8);
    return block;
}

// How many bytes `first` and `second` share from their starts, up to
// `limit`: sixteen and eight at a time, and in the block where they part,
// the first byte that differs found by the lowest bit that differs (where
// the first byte loads lowest): where lines differ every few bytes, most
// walks end so.
inline std::size_t agreeing_length(const void* first_bytes, const void* second_bytes,
                                   std::size_t limit) {
    const auto* first = static_cast<const unsigned char*>(first_bytes);
    const auto* second = static_cast<const unsigned char*>(second_bytes);
    std::size_t length = 0;
    while (length + 16 <= limit && load_block(first + length) == load_block(second + length)) {
        if (load_block(first + length + 8) != load_block(second + length + 8)) {
            length += 8;
            break;
        }
        length += 16;
    }
    while (length + 8 <= limit && load_block(first + length) == load_block(second + length))
        length += 8;
    if (length + 8 <= limit) {
        const std::uint64_t differ = load_block(first + length) ^ load_block(second + length);
        if constexpr (std::endian::native == std::endian::little)
            return length + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
        else
            return length + static_cast<std::size_t>(std::countl_zero(differ)) / 8;
    }
    while (length < limit && first[length] == second[length]) ++length;
    return length;
}

inline bool has_upper_byte(std::uint64_t block) {
    return (block & 0x8080808080808080u) != 0;
}

// Whether any of the eight bytes is `byte`.  XOR makes those bytes zero; a
// zero byte is the only one that borrows into its top bit when 1 is taken
// from it, and whose top bit was clear before.  A borrow that runs on from a
// zero byte can set bits above it, but only once a zero byte exists.
inline bool has_byte(std::uint64_t block, unsigned char byte) {
    std::uint64_t zeroed = block ^ (0x0101010101010101u * byte);
    return ((zeroed - 0x0101010101010101u) & ~zeroed & 0x8080808080808080u) != 0;
}

inline constexpr std::uint64_t top_bits = 0x8080808080808080u;

// The top bit of each of the eight bytes from `low` to `high`, both below
// 128: adding 0x80 - low to a byte below 128 sets its top bit exactly when
// it is `low` or above, adding 0x7f - high exactly when it is above `high`,
// and neither carries into the next byte.
inline std::uint64_t bytes_between(std::uint64_t block, unsigned char low, unsigned char high) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    const std::uint64_t from_low = block + ones * (0x80 - low);
    const std::uint64_t above_high = block + ones * (0x7f - high);
    return from_low & ~above_high & ~block & top_bits;
}

// The top bit of each of the eight bytes that is a lower-case ASCII letter.
inline std::uint64_t lower_case_letter_bytes(std::uint64_t block) {
    return bytes_between(block, 'a', 'z');
}

// The top bit of each of the eight bytes that is `byte`: XOR makes those
// bytes zero, and adding 0x7f to the low seven bits of a byte sets its top
// bit unless they are all zero, without a carry into the next.
inline std::uint64_t bytes_that_are(std::uint64_t block, unsigned char byte) {
    const std::uint64_t zeroed = block ^ (0x0101010101010101u * byte);
    return ~(((zeroed & ~top_bits) + ~top_bits) | zeroed) & top_bits;
}

// How many of the eight bytes come before the first whose top bit `marks`
// has set, in the order of memory; 8 when it has none.
inline std::size_t bytes_before_mark(std::uint64_t marks) {
    if (marks == 0) return 8;
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
}

// Where the last byte whose top bit `marks` has set stands among the eight,
// in the order of memory; `marks` has one.
inline std::size_t place_of_last_mark(std::uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(63 - std::countl_zero(marks)) / 8;
    else
        return static_cast<std::size_t>(63 - std::countr_zero(marks)) / 8;
}

// Each mark of `marks` on the byte that follows it in memory; a mark on the
// eighth byte goes.
inline std::uint64_t marks_moved_to_next_bytes(std::uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little)
        return marks << 8;
    else
        return marks >> 8;
}

// The top bits of the first `count` of the eight bytes, in the order of
// memory; `count` at most 8.
inline std::uint64_t marks_of_first_bytes(std::size_t count) {
    if (count >= 8) return top_bits;
    if constexpr (std::endian::native == std::endian::little)
        return ((std::uint64_t{1} << (8 * count)) - 1) & top_bits;
    else
        return ~(~std::uint64_t{0} >> (8 * count)) & top_bits;
}

// collate.h's, which rewrite passes shared author text with too.
using ::shared_length;

}  // namespace collation_detail

#endif
