// SPDX-License-Identifier: MIT
#include <algorithm>
#include <bit>
#include <cstring>

#include "collate/collate.h"

kept_byte_pairs::kept_byte_pairs(const std::array<unsigned char, 256>& kept) : pairs_{} {
    for (std::uint32_t index = 0; index < pairs_.size(); ++index) {
        std::array<unsigned char, 2> in_order{};
        std::uint32_t count = 0;
        for (std::uint32_t byte : {index & 0xFF, index >> 8}) {
            if (kept[byte] != 0) in_order[count++] = static_cast<unsigned char>(byte);
        }
        pairs_[index] = std::bit_cast<std::uint16_t>(in_order) | count << 16;
    }
}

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

}  // namespace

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
