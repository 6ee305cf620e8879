// Internal to collate: weight strings.  The weights that compare_lines forms
// for a line, written out once, one weight byte (the weight + 128) each, so
// that the fast sort can compare lines with memcmp.
#ifndef KALMUNEX_COLLATE_WEIGHTS_H
#define KALMUNEX_COLLATE_WEIGHTS_H

#include <cstddef>
#include <string>
#include <string_view>

namespace collation_detail {

// The weight byte of the weight 0, which a shorter weight string continues
// with.
inline constexpr unsigned char zero_weight_byte = 128;

// Writes the line's weight bytes, the zero weight of its end included, until
// the line ends or more than `limit` are written; `weights` needs room for
// limit + 2 bytes, and a NUL must follow the line.  Returns how many it
// wrote: at most `limit` means that they are all there.
std::size_t write_weights(std::string_view line, unsigned char* weights, std::size_t limit);

// Appends all the line's weight bytes, trailing zero weights left off, and
// returns how many it appended.  A NUL must follow the line.  May throw
// std::bad_alloc.
std::size_t append_weights(std::string& weights, std::string_view line);

// -1, 0 or +1, as the lines compare whose weight strings these are.
int compare_weight_strings(std::string_view first, std::string_view second);

}  // namespace collation_detail

#endif
