// SPDX-License-Identifier: MIT
// Internal to collate: the sort form under -u, the line with its UTF-8
// letters written as ASCII text («ü» as «ue», «ß» as «ss», «é» as «e»),
// combining marks and typographic spaces and dashes left out; every other
// byte stays.
#ifndef KALMUNEX_COLLATE_UTF8_SORT_FORM_H
#define KALMUNEX_COLLATE_UTF8_SORT_FORM_H

#include <cstddef>
#include <string_view>

#include "weights.h"

namespace collation_detail {

// The sort form of the one character of a line that starts at `position`:
// the `size` characters of `text`, for the `length` bytes of the line that
// the character takes.  A form is never longer than its bytes.
struct character_form {
    unsigned char length;
    unsigned char size;
    char text[4];
};
character_form sort_form_at(std::string_view line, std::size_t position);

// The code point of the well-formed UTF-8 sequence at `position`, and its
// length; length 0 where none begins.
struct utf8_character {
    char32_t code_point;
    std::size_t length;
};
utf8_character utf8_character_at(std::string_view line, std::size_t position);

// Whether the form of the character that `text` begins with depends on the
// byte before it: a combining diaeresis is an e after a o u A O U only.
bool looks_back(std::string_view text);

// Writes the sort form of `line` and a NUL into `form`, which needs room for
// the line and its NUL: the form is never longer.  Returns its length.
std::size_t write_utf8_sort_form(std::string_view line, char* form);

// Writes the weight bytes of the line's sort form as write_weights
// (weights.h) writes a line's: from the start, until the form ends or more
// than `limit` are written, with the same room behind them and the same NUL
// or newline behind the line.  The form is weighed as it is read, never
// written out, so that a long line costs no more than its first weights.
std::size_t write_utf8_weights(std::string_view line, unsigned char* weights, std::size_t limit);

// write_weights_from (weights.h) under -u: the next `count` weight bytes of
// the line's sort form from `cursor` on, which then stands behind them, at
// the first character of the form that is not weighed yet.
bool write_utf8_weights_from(std::string_view line, weighing_cursor& cursor, unsigned char* weights,
                             std::size_t count);

}  // namespace collation_detail

#endif
