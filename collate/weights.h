// SPDX-License-Identifier: MIT
// Internal to collate: weight strings.  The weights that compare_lines (the
// definition of the order, in tests/reference/) forms for a line, written
// out one weight byte (the weight + 128) each, so that two weight strings
// compare byte by byte, unsigned, as their lines compare, a shorter one
// continued with zero weights.  One weighted character gives one weight.
#ifndef KALMUNEX_COLLATE_WEIGHTS_H
#define KALMUNEX_COLLATE_WEIGHTS_H

#include <cstddef>
#include <string_view>

#include "collate/collate.h"

namespace collation_detail {

// The weight byte of the weight 0: the end of a line, and every place behind
// it.
inline constexpr unsigned char zero_weight_byte = 128;

// Writes the line's weight bytes from its start, the zero weight of its end
// included, until the line ends or more than `limit` are written; `weights`
// needs room for limit + weights_room_behind bytes (the weighing goes on to
// the end of the eight bytes it is in), and a NUL or a newline must follow
// the line.  Returns how many it wrote: at most `limit` means that they are
// all there.  With `read`, also how many bytes of the line it read.
inline constexpr std::size_t weights_room_behind = 9;
std::size_t write_weights(std::string_view line, unsigned char* weights, std::size_t limit,
                          std::size_t* read = nullptr);

// Where the weighing of a line stands: weighing on from here gives the
// weights that weighing the line whole gives after those already weighed.
struct weighing_cursor {
    std::size_t position = 0;  // the character that the next weight comes from
    std::size_t taken = 0;     // of its sort form's characters (its key's bytes), already weighed
    bool after_quote = false;  // the weighted character before was a double quote
    bool weighed_before = false;  // -d: a weighed element came before
};

// Writes the next `count` weight bytes of the line (or, under -u, of its sort
// form) from `cursor` on and moves the cursor behind them.  Returns whether
// the line has ended: every weight behind them is zero too.
bool write_weights_from(std::string_view line, line_weighing weighing, weighing_cursor& cursor,
                        unsigned char* weights, std::size_t count);

// The key of the line as -d reads it at the first level (reading_order.h),
// from `cursor` on: the next `count` bytes of it, 0 behind its end.  Returns
// whether the key has ended.
bool write_reading_key_from(std::string_view line, weighing_cursor& cursor, unsigned char* key,
                            std::size_t count);

// How many characters the weighing has read, for the tests that bound its
// work: a copy of collate built for them counts, the program does not.
#ifdef KALMUNEX_COUNT_WEIGHING
inline std::size_t characters_weighed = 0;
inline void count_weighing(std::size_t characters) {
    characters_weighed += characters;
}
#else
inline void count_weighing(std::size_t) {}
#endif

}  // namespace collation_detail

#endif
