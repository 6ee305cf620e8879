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
#include <cassert>
#include <cstddef>
#include <string_view>

#include "collation_tables.h"
#include "utf8_sort_form.h"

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

// Signs by rank; DEL, which ranks after the digits, after every other sign.
constexpr unsigned char sign_key(unsigned char sign) {
    if (sign == 127) return first_sign_key + 64;
    return static_cast<unsigned char>(first_sign_key + rank_table[sign] - 1);
}

// The key of each printable sign that is an element of its own wherever it
// begins one, as read_element reads it: no letter, digit, markup, break,
// brace, backslash or double quote.  0 for every other byte.
constexpr std::array<unsigned char, 256> make_plain_sign_keys() {
    std::array<unsigned char, 256> keys{};
    for (int c = '!'; c <= '~'; ++c) {
        const auto sign = static_cast<unsigned char>(c);
        if (letter_keys[sign] == 0 && (sign < '0' || sign > '9') && !weightless_table[sign] &&
            sign != '"')
            keys[sign] = sign_key(sign);
    }
    return keys;
}

inline constexpr std::array<unsigned char, 256> plain_sign_keys = make_plain_sign_keys();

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
    unsigned char key_byte(std::string_view line, std::size_t at) const {
        if (!is_number) return at < size ? codes[at] : field_break_key;
        return number_key_byte(line, at);
    }
    unsigned char number_key_byte(std::string_view line, std::size_t at) const;
};

// How far behind the weighed piece that an element ends with, or that a
// break stands before, the element's reading may look: one past that
// piece's last byte is at most this far behind it (a UTF-8 character's
// bytes are looked at up to four from its first).
inline constexpr std::size_t reading_lookahead = 3;

// The element that begins at `position`.  `weighed_before`: a weighed
// element came before it, so a break there counts.
reading_element read_element(std::string_view line, std::size_t position, bool weighed_before);

// The elements that most of a line is, as read_element reads them (without
// their number fields): a letter, an umlaut as «"a» or «\"a» (the letter
// right behind the mark), «"s» «"z», a two-byte character from 128 up with
// a form that is no blank, and a blank, hyphen, tie or brace before one.
struct common_element {
    unsigned char size;
    unsigned char codes[4];  // the first `size` of them
    bool weighed;
    std::size_t end;
    std::size_t reach;
};

// The lead bytes of U+0380 to U+053F, Greek and Cyrillic, none of which has
// a transliteration: each such character's form is its own two bytes.
inline constexpr unsigned char greek_and_cyrillic_first = 0xCE;
inline constexpr unsigned char greek_and_cyrillic_last = 0xD4;

// The two-byte character from 128 up at `position`, an element start, with
// a form that is no blank; false for any other.
inline bool read_upper_element(std::string_view line, std::size_t position,
                               common_element& element) {
    const auto first = static_cast<unsigned char>(line[position]);
    if (first < 0xC2 || first > 0xDF || position + 1 >= line.size()) return false;
    const auto next = static_cast<unsigned char>(line[position + 1]);
    if ((next & 0xC0) != 0x80 || (first == 0xC2 && next == 0xA0)) return false;
    element.weighed = true;
    element.reach = position + 4;  // a character's bytes are looked at up to four
    if (first >= greek_and_cyrillic_first && first <= greek_and_cyrillic_last) {
        element.size = 2;
        element.codes[0] = first;
        element.codes[1] = next;
        element.end = position + 2;
        return true;
    }
    const character_form form = sort_form_at(line, position);
    if (form.size == 0) return false;
    element.size = form.size;
    for (unsigned char i = 0; i < form.size; ++i) {
        const auto code = static_cast<unsigned char>(form.text[i]);
        element.codes[i] = code >= 0x80 ? code : letter_keys[code];
    }
    element.end = position + form.length;
    return true;
}

// The weighed piece at `position`, no ASCII letter, that is one of those:
// an umlaut, «"s» «"z», a two-byte character from 128 up; false for any
// other.
inline bool read_marked_piece(std::string_view line, std::size_t position,
                              common_element& element) {
    const std::size_t size = line.size();
    auto byte = [&](std::size_t at) {
        return at < size ? static_cast<unsigned char>(line[at]) : 0;
    };
    const unsigned char first = byte(position);
    assert(!is_ascii_letter(first));
    element.weighed = true;
    const unsigned char next = byte(position + 1);
    if (first == '"') {
        const bool umlaut = takes_umlaut(next);  // else «"s» «"z», both ss
        if (!umlaut && next != 's' && next != 'z' && next != 'S' && next != 'Z') return false;
        element.size = 2;
        element.codes[0] = letter_keys[umlaut ? next : 's'];
        element.codes[1] = letter_keys[umlaut ? 'e' : 's'];
        element.end = element.reach = position + 2;
        return true;
    }
    if (first == '\\') {
        const unsigned char letter = byte(position + 2);
        if (next != '"' || !is_ascii_letter(letter)) return false;
        element.size = takes_umlaut(letter) ? 2 : 1;
        element.codes[0] = letter_keys[letter];
        element.codes[1] = letter_keys['e'];
        element.end = element.reach = position + 3;
        return true;
    }
    return first >= 0x80 && read_upper_element(line, position, element);
}

// A letter at `position`, which is an element of its own.
inline bool read_letter(std::string_view line, std::size_t position, common_element& element) {
    const auto first = static_cast<unsigned char>(line[position]);
    if (!is_ascii_letter(first)) return false;
    element.weighed = true;
    element.size = 1;
    element.codes[0] = letter_keys[first];
    element.end = element.reach = position + 1;
    return true;
}

// The weighed piece at `position` that is one of those: a letter, an
// umlaut, «"s» «"z», a two-byte character from 128 up; false for any other.
inline bool read_weighed_piece(std::string_view line, std::size_t position,
                               common_element& element) {
    if (position >= line.size()) return false;
    return read_letter(line, position, element) || read_marked_piece(line, position, element);
}

// Reads one of those from the same bytes as read_element would, to the same
// element; false where another begins.  A blank, hyphen, tie or a single
// brace before such a piece is a word break or nothing.
inline bool read_common_element(std::string_view line, std::size_t position, bool weighed_before,
                                common_element& element) {
    if (position >= line.size()) return false;
    if (read_letter(line, position, element)) return true;  // the commonest, read first
    const auto first = static_cast<unsigned char>(line[position]);
    const bool blank = first == ' ' || first == '-' || first == '~';
    if (!blank && first != '{' && first != '}') return read_marked_piece(line, position, element);
    if (!read_weighed_piece(line, position + 1, element)) return false;
    if (blank && weighed_before) {
        // A break before the first character is dropped.
        element.size = 1;
        element.codes[0] = word_break_key;
        element.weighed = false;
        element.end = position + 1;
    }
    return true;
}

#ifndef NDEBUG
// Whether `common` is the element that read_element reads there.
bool read_alike(const common_element& common, std::string_view line, std::size_t position,
                bool weighed_before);
#endif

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
