// Reading the kept lines of an input file into the entry table, and writing
// the table out.
//
// Every line of the input is one entry, of any length, without its line end
// (a newline, or a carriage return and a newline).  Lines that begin with
// "\indexentry" belong to the index processor and are passed over.  A NUL byte
// ends its entry; the rest of that line is dropped.
//
//   std::vector<std::string> entries;
//   int count = read_entries(input, entries, entry_capacity);
//   if (count >= 0) write_entries(output, entries);
#ifndef KALMUNEX_ENTRYFILE_ENTRYFILE_H
#define KALMUNEX_ENTRYFILE_ENTRYFILE_H

#include <cstdio>
#include <string>
#include <vector>

// The most entries a run takes.
inline constexpr int entry_capacity = 10000;

// Results of read_entries other than a count.
inline constexpr int entries_too_many = -1;
inline constexpr int input_unreadable = -2;

// Appends the kept lines of `input_stream` to `entries` in input order and
// returns how many there are; entries_too_many when more than `capacity`
// lines are kept, input_unreadable on a read error.  May throw std::bad_alloc.
int read_entries(std::FILE* input_stream, std::vector<std::string>& entries, int capacity);

// Writes each entry followed by one newline.  Errors stay in the stream's
// error flag for the caller to test after flushing.
void write_entries(std::FILE* output_stream, const std::vector<std::string>& entries);

#endif
