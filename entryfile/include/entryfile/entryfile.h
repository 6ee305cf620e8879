// SPDX-License-Identifier: MIT
// Reading the kept lines of an input file into the entry table, and writing
// the table out.
//
// Every line of the input is one entry, of any length, without its line end
// (a newline, or a carriage return and a newline).  Lines that begin with
// "\indexentry" belong to the index processor and are passed over.  A NUL byte
// ends its entry; the rest of that line is dropped.
//
// An entry is a std::span<char> over its text, which a NUL follows in
// memory.  Read without room to grow, the input is read whole into one
// block (more where it grows while it is read) and the entries are views
// into it, the byte behind each text made its NUL: a stage may change them
// in place, but only to shorten them.  Read with room, behind each NUL there
// is room for entry_growth more characters, so that the rewriting stages
// change entries in place: a file of a few megabytes is read as above and
// its texts are moved apart in the block; a larger one, or a stream of
// unknown size, is read a block at a time and each line copied.
// The input is read, never mapped: another program that cuts it short
// during the run (a LaTeX run writing it anew) would end the process with
// SIGBUS when a line of a mapping is read.  The table owns the texts; the
// sort and the rewriting stages work on its slots.
//
//   entry_table table;
//   if (read_entries(input, table, 10000) == read_status::complete)
//       write_entries(output, table.entries);
//
// Neither function opens, flushes or closes a stream.  Every function here may
// throw std::bad_alloc, and nothing else.
#ifndef KALMUNEX_ENTRYFILE_ENTRYFILE_H
#define KALMUNEX_ENTRYFILE_ENTRYFILE_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The room behind each entry: the most that replacing a repeated author adds.
inline constexpr std::size_t entry_growth = 8;

struct entry_block_release {
    void operator()(char* block) const;
};

struct entry_table {
    std::vector<std::span<char>> entries;                             // the slots, in order
    std::vector<std::unique_ptr<char, entry_block_release>> storage;  // where the texts are
    std::vector<std::size_t> line_numbers;  // of each entry's line in the input, from 1
};

enum class read_status {
    complete,
    too_many_entries,  // more kept lines than the capacity
    input_unreadable,  // a read error, not the end of the input
};

// Whether the entries need room behind them to grow.
enum class entry_room {
    to_shorten,  // at most shortened in place
    to_grow,     // entry_growth free behind each NUL
};

// Fills `table` with the kept lines of `input_stream`, in input order.
// Unless the result is complete, what `table` then holds is unspecified.
read_status read_entries(std::FILE* input_stream, entry_table& table, std::size_t capacity,
                         entry_room room = entry_room::to_grow);

// Fills `table` with the lines of `input_stream` that begin with
// "\indexentry", which read_entries passes over, as many as there are, in
// input order.  The lines are read as read_entries reads them.
read_status read_index_entries(std::FILE* input_stream, entry_table& table);

// The lines that read_index_entries keeps, for ranking them: one after
// another in `text`, each without the "\indexentry" that it begins with and
// followed by a newline; and `numbering` the pairs (n, line number of the
// n-th line, counted from 0) for the first line and each that does not
// stand directly behind the one before it in the input.  One copy of the
// input, cut down in place, and no table of entries.
struct index_lines {
    std::unique_ptr<char, entry_block_release> text;
    std::size_t size = 0;
    std::vector<std::pair<std::size_t, std::size_t>> numbering;
};

// Fills `lines` with the index entries of `input_stream`, as
// read_index_entries reads them.  Unless the result is complete, what
// `lines` then holds is unspecified.
read_status read_index_lines(std::FILE* input_stream, index_lines& lines);

// Writes each entry followed by one newline.  Errors stay in the stream's
// error flag for the caller to test after flushing.
void write_entries(std::FILE* output_stream, const std::vector<std::span<char>>& entries);

// Reading and writing go through blocks of this many bytes; lines of any
// length cross them.
inline constexpr std::size_t io_block_size = 1 << 16;

// For tests and benchmarks that have their lines in memory: the table that
// reading them would make (the lines hold no NUL and no newline), and the
// texts of a table's entries.
entry_table make_entry_table(const std::vector<std::string>& lines);
std::vector<std::string> texts_of(const std::vector<std::span<char>>& entries);

#endif
