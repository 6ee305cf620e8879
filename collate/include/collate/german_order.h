// The definition of German order, for checking the program's sort against it.
//
// compare_lines is the comparison of two lines, in one pass over both;
// sort_entries is the quicksort whose permutation of equal entries is part of
// the program's output.  The program sorts with sort_entries_in_german_order
// (collate/collate.h), which must leave exactly the permutation that
// sort_entries gives with compare_lines; tests, fuzz targets and benchmarks
// use what is declared here to show that it does.  Nothing here but
// utf8_sort_form and count_fast_sort_steps allocates or throws.
#ifndef KALMUNEX_COLLATE_GERMAN_ORDER_H
#define KALMUNEX_COLLATE_GERMAN_ORDER_H

#include <cstddef>
#include <string>
#include <vector>

// The rank of a byte in German order, -128 to 127; no two bytes share a rank.
int collation_rank(unsigned char character);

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

// The line as -u weighs it: each well-formed UTF-8 sequence of a letter that
// has a German transliteration replaced by that ASCII text («ü» «ue», «ß»
// «ss», «Æ» «AE», «é» «e»), combining marks U+0300 to U+036F and typographic
// spaces, hyphens, dashes and quotation marks left out, and a combining
// diaeresis after a o u A O U written as e; every other byte stays.  May
// throw std::bad_alloc.
std::string utf8_sort_form(const std::string& line);

// The comparison under -u: compare_lines of the two lines' sort forms.  May
// throw std::bad_alloc.
int compare_utf8_lines(const char* first, const char* second);

// How many slots sort_entries_in_german_order looks at while it replays the
// quicksort on `lines`: the measure of its cost apart from weighing.
std::size_t count_fast_sort_steps(const std::vector<std::string>& lines);

#endif
