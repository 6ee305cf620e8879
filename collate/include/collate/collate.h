// German order of entry lines: the sort that the program runs.
//
// Lines compare character by character by a fixed rank: punctuation and other
// signs first, then the letters with each lower-case letter directly before its
// upper-case partner (a A b B ... z Z), then the digits, then DEL.  Bytes from
// 128 to 255 rank below everything, the end of the line included.  Ten
// characters of LaTeX markup weigh nothing (blank ' - @ \ ^ ` { } ~), and the
// umlaut notation «"a» / «\"a» weighs as «ae» («"s» as «ss»).
//
//   sort_entries_in_german_order(table.entries);  // apfel, M\"uller, Zebra
//
// Read as UTF-8 (-u), a line weighs as its sort form: every UTF-8 letter with
// a German transliteration written as it («ü» as «ue», «ß» as «ss», «é» as
// «e»), combining accents and typographic spaces and dashes left out; other
// bytes weigh as they are.
//
// The order itself is defined by compare_lines and the quicksort sort_entries
// in collate/german_order.h, which is there for checking this sort against it.
//
// Every function here may throw std::bad_alloc, and nothing else; the entries
// are then as they were.
#ifndef KALMUNEX_COLLATE_COLLATE_H
#define KALMUNEX_COLLATE_COLLATE_H

#include <span>
#include <vector>

// How the bytes of a line are weighed.
enum class line_weighing {
    bytes,  // each byte by its rank
    utf8,   // the line's sort form (utf8_sort_form in collate/german_order.h)
};

// Leaves the entries in exactly the order that
// sort_entries(entries, 0, size - 1, compare_lines) gives, equal entries
// included, without its cost on entries that weigh the same.  Under
// line_weighing::utf8 the entries compare as their sort forms do.  An entry
// is a span over its text, which a NUL follows in memory; only the slots are
// permuted.
void sort_entries_in_german_order(std::vector<std::span<char>>& entries,
                                  line_weighing weighing = line_weighing::bytes);

// 1 for the ten characters of LaTeX markup that weigh nothing, otherwise -1.
int is_weightless(unsigned char character);

#endif
