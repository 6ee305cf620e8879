// SPDX-License-Identifier: MIT
// Internal to collate: a line's key at one level of the order, whole, and
// cut into the units that -x shows, each with the key bytes it contributes.
// The keys are the ones the sort ranks by (weights.h, reading_order.h), so
// what is shown and what is decided here is what the sort did.
#ifndef KALMUNEX_COLLATE_SHOWN_UNITS_H
#define KALMUNEX_COLLATE_SHOWN_UNITS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rank_entries.h"

namespace collation_detail {

// The line's whole key at `level`: weight bytes (without the zero weights of
// its end), the -d key bytes, or the bytes.  A NUL must follow the line.
std::string write_level_key(std::string_view line, rank_by level);

// Where two keys of one level part: the order of the lines and the first key
// byte that differs (the shorter key read on as its end would be).
struct key_difference {
    int order;  // -1, 0, 1
    std::size_t at;
};
key_difference compare_level_keys(std::string_view first, std::string_view second, rank_by level);

enum class unit_kind {
    character,    // one weighted character, one byte, or one UTF-8 character
    field_break,  // -d
    word_break,   // -d
    sign,         // -d
    number,       // -d
    letters,      // -d: one or more letters
    upper,        // -d: a character from 128 up
    passed_over,  // -d: a name prefix that the first level passes over; no key
};

struct shown_unit {
    unit_kind kind;
    std::string key;                     // the key bytes it contributes
    std::string text;                    // how it is shown in the line's key
    std::vector<std::string> key_shown;  // for each key byte, what it stands for
    std::size_t start;                   // the bytes of the line it is read from
    std::size_t end;
    std::size_t field;  // of the line's fields, counted from 0
};

// The units of the line at `level`; their keys, one after another, are
// write_level_key's.  A NUL must follow the line.
std::vector<shown_unit> read_shown_units(std::string_view line, rank_by level);

// A character as -x shows it: control characters as ^X, bytes from 128 up as
// \xNN.
std::string show_character(unsigned char character);

}  // namespace collation_detail

#endif
