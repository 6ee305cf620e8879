// Internal to collate: eight bytes of a line at once, for the loops that pass
// over plain text.
#ifndef KALMUNEX_COLLATE_BYTE_BLOCKS_H
#define KALMUNEX_COLLATE_BYTE_BLOCKS_H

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

// collate.h's, which rewrite passes shared author text with too.
using ::shared_length;

}  // namespace collation_detail

#endif
