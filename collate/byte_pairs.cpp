// SPDX-License-Identifier: MIT
#include <algorithm>
#include <bit>
#include <cstring>

#include "collate/collate.h"

namespace {

// Eight bytes as one number, the first in the low byte, in any byte order of
// the machine.
std::uint64_t load_in_order(const char* bytes) {
    std::uint64_t block = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&block, bytes, 8);
    } else {
        for (int place = 8; place-- > 0;)
            block = block << 8 | static_cast<unsigned char>(bytes[place]);
    }
    return block;
}

// Two bytes as sixteen bits that hold them in this order in memory.
constexpr std::uint32_t in_memory_order(std::uint32_t first, std::uint32_t second) {
    if constexpr (std::endian::native == std::endian::little)
        return first | second << 8;
    else
        return first << 8 | second;
}

}  // namespace

// Where the first byte is left out the second takes its place; a byte not
// kept that is stored anyway lies behind those counted.  Without a branch,
// as it is made in the run that first needs it.
kept_byte_pairs::kept_byte_pairs(const std::array<unsigned char, 256>& kept) {
    for (std::uint32_t second = 0; second < 256; ++second) {
        std::uint32_t* const row = pairs_.data() + (second << 8);
        for (std::uint32_t first = 0; first < 256; ++first) {
            const std::uint32_t first_kept = kept[first];
            const std::uint32_t lead = second + first_kept * (first - second);
            row[first] = in_memory_order(lead & 0xFF, second) | (first_kept + kept[second]) << 16;
        }
    }
}

// Each pair's kept bytes are stored in one, both of them, so that markup
// costs no branch; the next pair's go behind those kept.  A block adds at
// most eight: as many blocks are read as both bounds allow before they are
// checked again.
std::size_t kept_byte_pairs::gather_blocks(const char* bytes, std::size_t& from, std::size_t end,
                                           char* out, std::size_t wanted) const {
    std::size_t at = from;
    std::size_t count = 0;
    for (std::size_t blocks; (blocks = std::min(end - at, wanted - count) / 8) > 0;) {
        for (; blocks > 0; --blocks, at += 8) {
            const std::uint64_t block = load_in_order(bytes + at);
            for (int pair = 0; pair < 4; ++pair) {
                const std::uint32_t found = pairs_[(block >> 16 * pair) & 0xFFFF];
                const auto in_order = static_cast<std::uint16_t>(found);
                std::memcpy(out + count, &in_order, 2);
                count += found >> 16;
            }
        }
    }
    from = at;
    return count;
}
