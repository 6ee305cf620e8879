// SPDX-License-Identifier: MIT
// Internal to collate: a line as -d reads it, the way TeX reads it, as a
// string of key bytes that compare byte by byte, unsigned, a shorter string
// first, in the order a German reader expects at the first level:
//
//   end of line < field break < word break < signs (in rank order)
//       < numbers (by value) < letters (without case) < bytes from 128 up
//
// The key is made one element at a time, and each element is read from its
// own start, given only whether a weighed element came before it: so a
// reading stopped anywhere can go on from the element it stopped in.  The
// first level reads a line from reading_start on, behind a name prefix.
#ifndef KALMUNEX_COLLATE_READING_ORDER_H
#define KALMUNEX_COLLATE_READING_ORDER_H

#include <array>
#include <cstddef>
#include <string_view>

namespace collation_detail {

// The key bytes of the elements.  None is 0: the end of the key is.
inline constexpr unsigned char field_break_key = 1;
inline constexpr unsigned char word_break_key = 2;
inline constexpr unsigned char first_sign_key = 3;       // and on, by rank
inline constexpr unsigned char number_key = 0x50;        // then its length, its digits
inline constexpr unsigned char first_letter_key = 0x60;  // a, then b, ... z
// Bytes from 128 up are their own key.

// The key of each ASCII letter, without its case; 0 for every other byte.
constexpr std::array<unsigned char, 256> make_letter_keys() {
    std::array<unsigned char, 256> keys{};
    for (int letter = 'a'; letter <= 'z'; ++letter) {
        keys[letter] = static_cast<unsigned char>(first_letter_key + (letter - 'a'));
        keys[letter - 'a' + 'A'] = keys[letter];
    }
    return keys;
}

inline constexpr std::array<unsigned char, 256> letter_keys = make_letter_keys();

inline bool is_ascii_letter(unsigned char c) {
    return letter_keys[c] != 0;
}

// One element: up to four key bytes of its own, or a number, whose key is
// number_key, the count of its digits in four bytes, the digits (without
// leading zeros) and then the key bytes of `codes`.  The markup between two
// characters is one element too: a word break, or as many field breaks as
// it has seams.
struct reading_element {
    bool is_number = false;
    bool weighed = false;  // a character, not a break; false at the end too
    unsigned char size = 0;
    unsigned char codes[4] = {};
    std::size_t field_breaks = 0;  // key bytes after `codes`, each a field break
    std::size_t digits = 0;        // where the digits begin in the line
    std::size_t digit_count = 0;   // without the leading zeros
    std::size_t end = 0;           // where the next element begins
    std::size_t reach = 0;         // one past the last byte the reading looked at

    // The length of its key; 0 only at the end of the line.
    std::size_t key_size() const {
        return is_number ? 5 + digit_count + size : size + field_breaks;
    }
    unsigned char key_byte(std::string_view line, std::size_t at) const;
};

// How far behind the weighed piece that an element ends with, or that a
// break stands before, the element's reading may look: one past that
// piece's last byte is at most this far behind it (a UTF-8 character's
// bytes are looked at up to four from its first).
inline constexpr std::size_t reading_lookahead = 3;

// The element that begins at `position`.  `weighed_before`: a weighed
// element came before it, so a break there counts.
reading_element read_element(std::string_view line, std::size_t position, bool weighed_before);

// Where the first level reads a line from, as if nothing came before: 0, or
// behind a name prefix.  A name is filed by the word that begins with a
// capital (DIN 5007-2, BibTeX's "von" part): the leading words of the line's
// first field that begin with a lower-case letter are passed over when a
// word that begins with a capital follows them in that field; there an
// apostrophe (' or U+2019) ends a word as a blank does (d'Alembert).  The first field runs
// from the first character to the first field break; a word begins with
// the first letter that its first character makes (\"U, Ü and "U with U).
std::size_t reading_start(std::string_view line);

}  // namespace collation_detail

#endif
