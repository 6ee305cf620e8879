// Internal to collate: eight bytes of a line at once, for the loops that pass
// over plain text.
#ifndef KALMUNEX_COLLATE_BYTE_BLOCKS_H
#define KALMUNEX_COLLATE_BYTE_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace collation_detail {

inline std::uint64_t load_block(const void* bytes) {
    std::uint64_t block;
    std::memcpy(&block, bytes, 8);
    return block;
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

// How many bytes `first` and `second` share from their starts, up to `limit`.
inline std::size_t shared_length(const char* first, const char* second, std::size_t limit) {
    std::size_t length = 0;
    while (length + 8 <= limit && load_block(first + length) == load_block(second + length))
        length += 8;
    while (length < limit && first[length] == second[length]) ++length;
    return length;
}

}  // namespace collation_detail

#endif
