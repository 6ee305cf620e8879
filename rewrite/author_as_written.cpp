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
#define KALMUNEX_WALK_THIRTY_TWOS 1
#endif

namespace {

// Whether the byte after a backslash makes a control symbol spelled as
// markup that the author comparison passes over: a control blank, a
// discretionary hyphen, \@.
bool is_passed_after_backslash(unsigned char character) {
    return character == ' ' || character == '-' || character == '@';
}

// Where the walk over an entry stands, and what it has counted of the
// braces before.
struct walk {
    std::size_t at = 0;
    bool escaped = false;  // the byte before is a backslash
    int depth = 0;         // as find_author_end counts it
    int open = 0;          // the groups that the spelling holds open, never below 0
    int group_ends = 0;
};

enum class walk_result {
    passed,   // on behind the bytes read
    ended,    // at the author groups' end, the author as written
    spelled,  // at a byte that changes the spelling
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

// Walks over a block of `width` bytes from `at`, given a bit for each of
// them that is a brace, a double quote, tab or byte from 128 up (`others`),
// a backslash, and a byte that a backslash before it makes markup
// (`passed`): the braces are counted up to the first byte that changes the
// spelling.  The walk moves on by the whole block where the author goes on
// behind it, so that the next block's place does not wait on this one's
// bytes: it is read while they are looked at.
walk_result walk_block(const char* text, walk& place, unsigned braces, unsigned others,
                       unsigned backslashes, unsigned passed, unsigned width) {
    const std::uint64_t in_block = (std::uint64_t{1} << width) - 1;
    const std::uint64_t after_backslashes =
        std::uint64_t{backslashes} << 1 | static_cast<std::uint64_t>(place.escaped);
    const std::uint64_t changes =
        (std::uint64_t{others} | (after_backslashes & ~std::uint64_t{passed})) & in_block;
    if ((changes | braces) != 0) {
        const std::uint64_t before_changes =
            changes == 0 ? in_block : (changes & (~changes + 1)) - 1;
        for (std::uint64_t left = braces & before_changes; left != 0; left &= left - 1) {
            const auto brace = static_cast<unsigned>(std::countr_zero(left));
            if (text[place.at + brace] == '{') {
                if (place.open >= 2) return walk_result::spelled;
                ++place.open;
                ++place.depth;
            } else {
                if (place.open > 0) --place.open;
                if (--place.depth == 1 && ++place.group_ends == 2) {
                    place.at += brace;
                    return walk_result::ended;
                }
            }
        }
        if (changes != 0) return walk_result::spelled;
    }
    place.escaped = (backslashes >> (width - 1) & 1) != 0;
    place.at += width;
    return walk_result::passed;
}

// One byte at a time, to the end of the text.
walk_result walk_bytes(const char* text, std::size_t size, walk& place) {
    while (place.at < size) {
        const auto character = static_cast<unsigned char>(text[place.at]);
        const walk_result result =
            walk_block(text, place, character == '{' || character == '}',
                       character == '"' || character == '\t' || character >= 0x80,
                       character == '\\', is_passed_after_backslash(character), 1);
        if (result != walk_result::passed) return result;
    }
    return walk_result::passed;
}

#if defined(__SSE2__)
// Sixteen bytes at a time, while sixteen are left.
walk_result walk_sixteens(const char* text, std::size_t size, walk& place) {
    walk here = place;  // in registers, not behind the reference
    walk_result result = walk_result::passed;
    while (result == walk_result::passed && size - here.at >= 16) {
        ask_ahead(text, size, here.at);
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + here.at));
        auto equal = [&](char byte) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)); };
        auto bits = [](__m128i marks) { return static_cast<unsigned>(_mm_movemask_epi8(marks)); };
        // A byte from 128 up has its top bit set already.
        const unsigned others = bits(_mm_or_si128(_mm_or_si128(block, equal('"')), equal('\t')));
        const unsigned passed =
            bits(_mm_or_si128(_mm_or_si128(equal(' '), equal('-')), equal('@')));
        const unsigned braces = bits(_mm_or_si128(equal('{'), equal('}')));
        result = walk_block(text, here, braces, others, bits(equal('\\')), passed, 16);
    }
    place = here;
    return result;
}
#endif

#ifdef KALMUNEX_WALK_THIRTY_TWOS
// Thirty-two bytes at a time, while thirty-two are left, where the
// processor does so.  No lambda: it would not share the function's target.
__attribute__((target("avx2"))) walk_result walk_thirty_twos(const char* text, std::size_t size,
                                                             walk& place) {
    const __m256i open_brace = _mm256_set1_epi8('{');
    const __m256i close_brace = _mm256_set1_epi8('}');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i hyphen = _mm256_set1_epi8('-');
    const __m256i at_sign = _mm256_set1_epi8('@');
    const __m256i backslash = _mm256_set1_epi8('\\');
    walk here = place;  // in registers, not behind the reference
    walk_result result = walk_result::passed;
    while (result == walk_result::passed && size - here.at >= 32) {
        ask_ahead(text, size, here.at);
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + here.at));
        const __m256i others = _mm256_or_si256(
            _mm256_or_si256(block, _mm256_cmpeq_epi8(block, quote)), _mm256_cmpeq_epi8(block, tab));
        const __m256i passed = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(block, blank), _mm256_cmpeq_epi8(block, hyphen)),
            _mm256_cmpeq_epi8(block, at_sign));
        const __m256i braces = _mm256_or_si256(_mm256_cmpeq_epi8(block, open_brace),
                                               _mm256_cmpeq_epi8(block, close_brace));
        result = walk_block(
            text, here, static_cast<unsigned>(_mm256_movemask_epi8(braces)),
            static_cast<unsigned>(_mm256_movemask_epi8(others)),
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, backslash))),
            static_cast<unsigned>(_mm256_movemask_epi8(passed)), 32);
    }
    place = here;
    return result;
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

// The text is walked in blocks as long as they are left, and the rest one
// byte at a time; where a byte changes the spelling, the groups' end is
// found anew.
author_reach find_author_as_written(std::string_view entry) {
    const char* const text = entry.data();
    const std::size_t size = entry.size();
    walk place;
    walk_result result = walk_result::passed;
#ifdef KALMUNEX_WALK_THIRTY_TWOS
    if (has_thirty_twos()) result = walk_thirty_twos(text, size, place);
#endif
#if defined(__SSE2__)
    if (result == walk_result::passed) result = walk_sixteens(text, size, place);
#endif
    if (result == walk_result::passed) result = walk_bytes(text, size, place);
    switch (result) {
        case walk_result::ended:
            return {place.at, true};
        case walk_result::spelled:
            return {find_author_end(entry), false};
        case walk_result::passed:
            break;
    }
    return {size, false};
}
