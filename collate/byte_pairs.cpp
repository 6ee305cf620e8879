// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "collate/collate.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <tmmintrin.h>
#define KALMUNEX_GATHER_SIXTEENS 1
#endif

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

#ifdef KALMUNEX_GATHER_SIXTEENS
// For each eight bits, one a byte that is kept, the places of the kept
// bytes in order, and how many they are.
struct packing {
    std::array<std::uint64_t, 256> places;
    std::array<unsigned char, 256> counts;
};

constexpr packing make_packing() {
    packing made{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        std::uint64_t places = 0;
        unsigned count = 0;
        for (unsigned place = 0; place < 8; ++place) {
            if ((bits >> place & 1) == 0) continue;
            places |= std::uint64_t{place} << 8 * count++;
        }
        made.places[bits] = places;
        made.counts[bits] = static_cast<unsigned char>(count);
    }
    return made;
}

constexpr packing packings = make_packing();

// The kept bytes of sixteen as 0xFF, the others as 0.  A byte is left out
// where the bit of its high half is set in the entry of its low half in
// `low_bits`; bytes from 128 up are all kept.
__attribute__((target("ssse3"))) inline __m128i kept_of_sixteen(__m128i low_bits, __m128i block) {
    const __m128i high_bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i halves = _mm_set1_epi8(0x0F);
    const __m128i low = _mm_shuffle_epi8(low_bits, _mm_and_si128(block, halves));
    const __m128i high =
        _mm_shuffle_epi8(high_bits, _mm_and_si128(_mm_srli_epi16(block, 4), halves));
    return _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
}

// Sixteen bytes at a time, while sixteen are left before `end` and room for
// sixteen more of `wanted`, as two blocks of eight would be read, the bytes
// left out by `left_out` as kept_of_sixteen reads it.  Each half of the
// sixteen is packed by one shuffle and stored whole, behind those kept.
__attribute__((target("ssse3"))) std::size_t gather_sixteens(const unsigned char* left_out,
                                                             const char* bytes, std::size_t& from,
                                                             std::size_t end, char* out,
                                                             std::size_t wanted) {
    const __m128i low_bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left_out));
    constexpr std::uint64_t second_eight = 0x0808080808080808u;
    std::size_t at = from;
    std::size_t count = 0;
    for (std::size_t blocks; (blocks = std::min(end - at, wanted - count) / 16) > 0;) {
        for (; blocks > 0; --blocks, at += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const auto kept_bits =
                static_cast<unsigned>(_mm_movemask_epi8(kept_of_sixteen(low_bits, block)));
            const unsigned first = kept_bits & 0xFF;
            const unsigned second = kept_bits >> 8;
            const __m128i order =
                _mm_set_epi64x(static_cast<long long>(packings.places[second] | second_eight),
                               static_cast<long long>(packings.places[first]));
            const __m128i packed = _mm_shuffle_epi8(block, order);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count), packed);
            count += packings.counts[first];
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count),
                             _mm_unpackhi_epi64(packed, packed));
            count += packings.counts[second];
        }
    }
    from = at;
    return count;
}

// The bytes among sixteen that end a pass as 0xFF: those kept, and each
// `lead` that no `follower` follows, where `next` holds the byte behind each.
__attribute__((target("ssse3"))) inline __m128i pass_ends_of(__m128i low_bits, __m128i block,
                                                             __m128i next, __m128i leads,
                                                             __m128i followers) {
    const __m128i lone_leads =
        _mm_andnot_si128(_mm_cmpeq_epi8(next, followers), _mm_cmpeq_epi8(block, leads));
    return _mm_or_si128(kept_of_sixteen(low_bits, block), lone_leads);
}

// The bytes among the thirty-two from `from` that end a pass, one bit each,
// the first lowest; the thirty-third is read too.
__attribute__((target("ssse3"))) inline std::uint32_t pass_ends_of_thirty_two(__m128i low_bits,
                                                                              const char* from,
                                                                              __m128i leads,
                                                                              __m128i followers) {
    const auto* sixteens = reinterpret_cast<const __m128i*>(from);
    const auto* next = reinterpret_cast<const __m128i*>(from + 1);
    const __m128i first =
        pass_ends_of(low_bits, _mm_loadu_si128(sixteens), _mm_loadu_si128(next), leads, followers);
    const __m128i second = pass_ends_of(low_bits, _mm_loadu_si128(sixteens + 1),
                                        _mm_loadu_si128(next + 1), leads, followers);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(first)) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(second)) << 16;
}

// kept_byte_pairs::pass_left_out thirty-two bytes at a time while a byte
// is left behind them, each sixteen loaded again from the second on for the
// bytes behind them; the rest from a copy, which a NUL ends.
__attribute__((target("ssse3"))) std::size_t pass_thirty_twos(const unsigned char* left_out,
                                                              const char* bytes, std::size_t at,
                                                              std::size_t end, char lead,
                                                              char follower) {
    const __m128i low_bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left_out));
    const __m128i leads = _mm_set1_epi8(lead);
    const __m128i followers = _mm_set1_epi8(follower);
    for (; end - at > 32; at += 32) {
        const std::uint32_t ends = pass_ends_of_thirty_two(low_bits, bytes + at, leads, followers);
        if (ends != 0) return at + static_cast<std::size_t>(std::countr_zero(ends)) / 8 * 8;
    }
    const std::size_t left = end - at;
    if (left < 8) return at;
    char rest[48] = {};
    std::memcpy(rest, bytes + at, left);
    const std::uint64_t past_end = std::uint64_t{1} << left;
    const std::uint64_t ends = pass_ends_of_thirty_two(low_bits, rest, leads, followers) | past_end;
    return at + static_cast<std::size_t>(std::countr_zero(ends)) / 8 * 8;
}

bool has_shuffles() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

}  // namespace

// Where the first byte is left out the second takes its place; a byte not
// kept that is stored anyway lies behind those counted.  Without a branch,
// as it is made in the run that first needs it, and only where the
// processor cannot read sixteen bytes at a time.
kept_byte_pairs::kept_byte_pairs(const std::array<unsigned char, 256>& kept) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (kept[byte] != 0) continue;
        if (byte >= 128) by_halves_ = false;
        left_out_[byte & 0x0F] |= static_cast<unsigned char>(1u << (byte >> 4 & 7));
    }
#ifdef KALMUNEX_GATHER_SIXTEENS
    by_halves_ = by_halves_ && has_shuffles();
#else
    by_halves_ = false;
#endif
    if (by_halves_) return;  // the pairs are not looked up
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
#ifdef KALMUNEX_GATHER_SIXTEENS
    if (by_halves_) {
        count = gather_sixteens(left_out_.data(), bytes, at, end, out, wanted);
        from = at;
        return count;
    }
#endif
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

// Without the shuffles the pairs count the kept bytes of a block, and its
// leads are looked at one by one.
std::size_t kept_byte_pairs::pass_left_out(const char* bytes, std::size_t from, std::size_t end,
                                           char lead, char follower) const {
    std::size_t at = from;
#ifdef KALMUNEX_GATHER_SIXTEENS
    if (by_halves_) return pass_thirty_twos(left_out_.data(), bytes, at, end, lead, follower);
#endif
    for (; at + 8 <= end; at += 8) {
        const std::uint64_t block = load_in_order(bytes + at);
        std::uint32_t kept = 0;
        for (int pair = 0; pair < 4; ++pair) kept += pairs_[(block >> 16 * pair) & 0xFFFF] >> 16;
        if (kept != 0) break;
        for (std::size_t place = at; place < at + 8; ++place)
            if (bytes[place] == lead && (place + 1 == end || bytes[place + 1] != follower))
                return at;
    }
    return at;
}
