// SPDX-License-Identifier: MIT
// The definition of German order, which the program's sort is held to by the
// tests, the fuzz targets and the benchmarks; the program itself links none
// of it.
//
// compare_lines is the comparison of two lines in one pass over both, as the
// order is defined; sort_entries is the quicksort whose permutation of equal
// entries is part of the program's output.  The program's sort must leave
// exactly the permutation that sort_entries gives with compare_lines (with
// compare_utf8_lines under -u).
#ifndef KALMUNEX_REFERENCE_GERMAN_ORDER_H
#define KALMUNEX_REFERENCE_GERMAN_ORDER_H

#include <string>
#include <string_view>
#include <vector>

// Compares two NUL-terminated lines by German rules: -1 when `first` sorts
// before `second`, +1 when after, 0 when both weigh the same.  Nothing behind
// either terminating NUL is read.
int compare_lines(const char* first, const char* second);

using line_comparison = int (*)(const char* first, const char* second);

void swap_entries(std::vector<std::string>& entries, int first_slot, int second_slot);

// Sorts slots `first` to `last` (both inclusive) with a quicksort whose pivot
// is the middle slot and whose partition walks the range once.  Not stable:
// the order it leaves among equal entries is part of the program's output.
void sort_entries(std::vector<std::string>& entries, int first, int last, line_comparison compare);

// The line as -u weighs it (the program's sort form).  May throw
// std::bad_alloc.
std::string utf8_sort_form(std::string_view line);

// The comparison under -u: compare_lines of the two lines' sort forms.  May
// throw std::bad_alloc.
int compare_utf8_lines(const char* first, const char* second);

// -d: the first level, the line read as TeX reads it, element by element;
// and the whole order: the first level, then compare_utf8_lines, then the
// bytes.  May throw std::bad_alloc.
int compare_reading_first_level(const char* first, const char* second);
int compare_reading_lines(const char* first, const char* second);

#endif
