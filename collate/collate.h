// German collation of entry lines.
//
// Lines compare character by character by a fixed rank: punctuation and other
// signs first, then the letters with each lower-case letter directly before its
// upper-case partner (a A b B ... z Z), then the digits, then DEL.  Bytes from
// 128 to 255 rank below everything, the end of the line included.  Ten
// characters of LaTeX markup weigh nothing (blank ' - @ \ ^ ` { } ~), and the
// umlaut notation «"a» / «\"a» weighs as «ae» («"s» as «ss»).
//
//   std::vector<std::string> entries = {"Zebra", "M\\\"uller", "apfel"};
//   sort_entries_in_german_order(entries);  // apfel, M\"uller, Zebra
#ifndef KALMUNEX_COLLATE_COLLATE_H
#define KALMUNEX_COLLATE_COLLATE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The rank of a byte in German order, -128 to 127; no two bytes share a rank.
int collation_rank(unsigned char character);

// 1 for the ten characters that weigh nothing, otherwise -1.
int is_weightless(unsigned char character);

// Compares two NUL-terminated lines by German rules: -1 when `first` sorts
// before `second`, +1 when after, 0 when both weigh the same.  One pass over
// both lines; nothing behind either terminating NUL is read.
int compare_lines(const char* first, const char* second);

using line_comparison = int (*)(const char* first, const char* second);

void swap_entries(std::vector<std::string>& entries, int first_slot, int second_slot);

// Sorts slots `first` to `last` (both inclusive) with a quicksort whose pivot
// is the middle slot and whose partition walks the range once.  Not stable:
// the order it leaves among equal entries is part of the program's output.
void sort_entries(std::vector<std::string>& entries, int first, int last, line_comparison compare);

// Leaves the entries in exactly the order that
// sort_entries(entries, 0, size - 1, compare_lines) gives, without its cost on
// entries that weigh the same.
void sort_entries_in_german_order(std::vector<std::string>& entries);

// The weights that compare_lines forms for a line, one byte each (weight + 128),
// trailing zero weights left off.  Two lines compare as their weight strings
// do under compare_weights.
std::string weigh_line(const char* line);
// The same appended to `weights`; returns how many bytes were appended.
std::size_t append_weights(std::string& weights, const char* line);
// Writes the line's weights, trailing zeros included, until the line ends or
// more than `limit` are written (`weights` needs room for limit + 2); returns
// how many it wrote.  A result of at most `limit` means they are all there.
std::size_t write_weights(const char* line, char* weights, std::size_t limit);
int compare_weights(std::string_view first, std::string_view second);

#endif
