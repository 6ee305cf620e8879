// Reading the kept lines of an input file into the entry table, and writing
// the table out.
//
// Every line of the input is one entry, of any length, without its line end
// (a newline, or a carriage return and a newline).  Lines that begin with
// "\indexentry" belong to the index processor and are passed over.  A NUL byte
// ends its entry; the rest of that line is dropped.
//
//   std::vector<std::string> entries;
//   if (read_entries(input, entries, 10000) == read_status::complete)
//       write_entries(output, entries);
//
// Neither function opens, flushes or closes a stream.  Both may throw
// std::bad_alloc, and nothing else.
#ifndef KALMUNEX_ENTRYFILE_ENTRYFILE_H
#define KALMUNEX_ENTRYFILE_ENTRYFILE_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

enum class read_status {
    complete,
    too_many_entries,  // more kept lines than the capacity
    input_unreadable,  // a read error, not the end of the input
};

// Each entry read has room for this many more characters, the most that
// replacing a repeated author adds to it.
inline constexpr std::size_t entry_growth = 8;

// Replaces the contents of `entries` with the kept lines of `input_stream`,
// in input order.  Unless the result is complete, what `entries` then holds
// is unspecified.
read_status read_entries(std::FILE* input_stream, std::vector<std::string>& entries,
                         std::size_t capacity);

// Writes each entry followed by one newline.  Errors stay in the stream's
// error flag for the caller to test after flushing.
void write_entries(std::FILE* output_stream, const std::vector<std::string>& entries);

// Reading and writing go through blocks of this many bytes; lines of any
// length cross them.
inline constexpr std::size_t io_block_size = 1 << 16;

#endif
