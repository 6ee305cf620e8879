// SPDX-License-Identifier: MIT
// Internal to collate: the byte tables behind collation_rank and
// is_weightless, visible to the line comparison and the weighing so that their
// inner loops need no calls.
#ifndef KALMUNEX_COLLATE_COLLATION_TABLES_H
#define KALMUNEX_COLLATE_COLLATION_TABLES_H

#include <array>

namespace collation_detail {

// Position in German order of each byte 0 to 127: the 65 signs that are
// neither letters nor digits nor DEL in ASCII order, then a A b B ... z Z, then
// 0 to 9, then DEL.  Bytes 128 to 255 count as signed 8-bit values.
constexpr std::array<signed char, 256> make_rank_table() {
    std::array<signed char, 256> rank{};
    int next = 0;
    for (int byte = 0; byte < 128; ++byte) {
        bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        bool digit = byte >= '0' && byte <= '9';
        if (!letter && !digit && byte != 127) rank[byte] = static_cast<signed char>(next++);
    }
    for (int letter = 'a'; letter <= 'z'; ++letter) {
        rank[letter] = static_cast<signed char>(next++);
        rank[letter - 'a' + 'A'] = static_cast<signed char>(next++);
    }
    for (int digit = '0'; digit <= '9'; ++digit) rank[digit] = static_cast<signed char>(next++);
    rank[127] = static_cast<signed char>(next);
    for (int byte = 128; byte < 256; ++byte) rank[byte] = static_cast<signed char>(byte - 256);
    return rank;
}

inline constexpr std::array<signed char, 256> rank_table = make_rank_table();

// LaTeX markup that carries no weight.
constexpr std::array<bool, 256> make_weightless_table() {
    std::array<bool, 256> weightless{};
    for (unsigned char c : {' ', '\'', '-', '@', '\\', '^', '`', '{', '}', '~'})
        weightless[c] = true;
    return weightless;
}

inline constexpr std::array<bool, 256> weightless_table = make_weightless_table();

// The ranks that the umlaut notation turns on.
inline constexpr int rank_of_double_quote = rank_table['"'];
inline constexpr int rank_of_small_e = rank_table['e'];
inline constexpr int rank_of_small_s = rank_table['s'];

// The letters whose umlaut a diaeresis marks: a o u A O U.
inline constexpr std::array<bool, 256> umlaut_letters = [] {
    std::array<bool, 256> letters{};
    for (unsigned char letter : {'a', 'o', 'u', 'A', 'O', 'U'}) letters[letter] = true;
    return letters;
}();

constexpr bool takes_umlaut(unsigned char letter) {
    return umlaut_letters[letter];
}

}  // namespace collation_detail

#endif
