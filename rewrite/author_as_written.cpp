// SPDX-License-Identifier: MIT
#include "author_as_written.h"

#include <bit>
#include <cstdint>

#include "author_groups.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define KALMUNEX_PASS_THIRTY_TWOS 1
#endif

namespace {

// Whether the byte after a backslash makes a control symbol spelled as
// markup that the author comparison passes over: a control blank, a
// discretionary hyphen, \@.
bool is_passed_after_backslash(unsigned char character) {
    return character == ' ' || character == '-' || character == '@';
}

// How far the text is passed, and whether the byte before is a backslash.
struct passing {
    std::size_t at;
    bool escaped;
};

// Asks for the text a little ahead of the walk: a long author is read from
// memory, and the processor's own fetching starts anew at each entry.  The
// builtin itself, as GCC drops a call that only prefetches wherever it does
// not inline it.
void ask_ahead(const char* text, std::size_t size, std::size_t at) {
#if defined(__GNUC__)
    constexpr std::size_t ahead = 1024;
    if (size - at > ahead) __builtin_prefetch(text + at + ahead);
#endif
}

// Passes a block of `width` bytes up to the first that may change the
// spelling: one of `stops` (a brace, a double quote, ...) or a byte after a
// backslash that is not one of `passed`, each a bit of the block's bytes.
// False where it found one.  Where it finds none the walk moves on by the
// whole block, so that the next block's place does not wait on this one's
// bytes: it is read while they are looked at.
bool pass_block(passing& place, unsigned stops, unsigned backslashes, unsigned passed,
                unsigned width) {
    const std::uint64_t after_backslashes =
        std::uint64_t{backslashes} << 1 | static_cast<std::uint64_t>(place.escaped);
    const std::uint64_t found =
        (std::uint64_t{stops} | (after_backslashes & ~std::uint64_t{passed})) &
        ((std::uint64_t{1} << width) - 1);
    if (found != 0) {
        const auto first = static_cast<unsigned>(std::countr_zero(found));
        if (first > 0) place.escaped = (backslashes >> (first - 1) & 1) != 0;
        place.at += first;
        return false;
    }
    place.escaped = (backslashes >> (width - 1) & 1) != 0;
    place.at += width;
    return true;
}

#if defined(__SSE2__)
// Sixteen bytes at a time, while sixteen are left.
passing pass_sixteens(const char* text, std::size_t size, passing place) {
    while (size - place.at >= 16) {
        ask_ahead(text, size, place.at);
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + place.at));
        auto equal = [&](char byte) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)); };
        auto bits = [](__m128i marks) { return static_cast<unsigned>(_mm_movemask_epi8(marks)); };
        // A byte from 128 up has its top bit set already.
        const unsigned stops =
            bits(_mm_or_si128(_mm_or_si128(_mm_or_si128(block, equal('{')), equal('}')),
                              _mm_or_si128(equal('"'), equal('\t'))));
        const unsigned passed =
            bits(_mm_or_si128(_mm_or_si128(equal(' '), equal('-')), equal('@')));
        if (!pass_block(place, stops, bits(equal('\\')), passed, 16)) break;
    }
    return place;
}
#endif

#ifdef KALMUNEX_PASS_THIRTY_TWOS
// Thirty-two bytes at a time, while thirty-two are left, where the
// processor does so.  No lambda: it would not share the function's target.
__attribute__((target("avx2"))) passing pass_thirty_twos(const char* text, std::size_t size,
                                                         passing place) {
    const __m256i open_brace = _mm256_set1_epi8('{');
    const __m256i close_brace = _mm256_set1_epi8('}');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i hyphen = _mm256_set1_epi8('-');
    const __m256i at_sign = _mm256_set1_epi8('@');
    const __m256i backslash = _mm256_set1_epi8('\\');
    while (size - place.at >= 32) {
        ask_ahead(text, size, place.at);
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + place.at));
        const __m256i stops = _mm256_or_si256(
            _mm256_or_si256(_mm256_or_si256(block, _mm256_cmpeq_epi8(block, open_brace)),
                            _mm256_cmpeq_epi8(block, close_brace)),
            _mm256_or_si256(_mm256_cmpeq_epi8(block, quote), _mm256_cmpeq_epi8(block, tab)));
        const __m256i passed = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(block, blank), _mm256_cmpeq_epi8(block, hyphen)),
            _mm256_cmpeq_epi8(block, at_sign));
        const __m256i backslashes = _mm256_cmpeq_epi8(block, backslash);
        if (!pass_block(place, static_cast<unsigned>(_mm256_movemask_epi8(stops)),
                        static_cast<unsigned>(_mm256_movemask_epi8(backslashes)),
                        static_cast<unsigned>(_mm256_movemask_epi8(passed)), 32))
            break;
    }
    return place;
}

bool has_thirty_twos() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace

// The text is passed in blocks up to the first byte that may change the
// spelling, which is read on its own; where one does, the groups' end is
// found anew.
author_reach find_author_as_written(std::string_view entry) {
    const char* const text = entry.data();
    const std::size_t size = entry.size();
    int depth = 0;  // as find_author_end counts it
    int open = 0;   // groups the spelling holds open, which never falls below 0
    int group_ends = 0;
    auto as_spelled = [&] { return author_reach{find_author_end(entry), false}; };
    for (passing place{0, false}; place.at < size; ++place.at) {
#ifdef KALMUNEX_PASS_THIRTY_TWOS
        if (has_thirty_twos()) place = pass_thirty_twos(text, size, place);
#endif
#if defined(__SSE2__)
        place = pass_sixteens(text, size, place);
        if (place.at == size) break;
#endif
        const auto character = static_cast<unsigned char>(text[place.at]);
        if (place.escaped && !is_passed_after_backslash(character)) return as_spelled();
        place.escaped = character == '\\';
        if (character == '{') {
            if (open >= 2) return as_spelled();
            ++open;
            ++depth;
        } else if (character == '}') {
            if (open > 0) --open;
            if (--depth == 1 && ++group_ends == 2) return {place.at, true};
        } else if (character == '"' || character == '\t' || character >= 0x80) {
            return as_spelled();
        }
    }
    return {size, false};
}
