// SPDX-License-Identifier: MIT
// Internal to entryfile: the texts of an entry table, kept one after the
// other in large blocks, each with its NUL and the room behind it.
#ifndef KALMUNEX_ENTRYFILE_ENTRY_STORAGE_H
#define KALMUNEX_ENTRYFILE_ENTRY_STORAGE_H

#include <cstddef>
#include <string_view>
#include <utility>

#include "entryfile/entryfile.h"

struct entry_storage {
    entry_table& table;
    std::size_t next_block = std::size_t{1} << 16;  // doubles up to 2 MiB from 64 KiB
    char* free = nullptr;                           // the unused end of the newest block
    std::size_t room = 0;
};

// A new block of the table of at least `size` bytes, on large pages from 2
// MiB; returns where it begins and its usable size.
std::pair<char*, std::size_t> add_block(entry_table& table, std::size_t size);

// Grows the table's newest block, which begins at `text` and holds `used`
// bytes there, to at least `size` bytes, the bytes kept at its start: by
// realloc, which moves a large block by remapping its pages, so that a
// block that one long line fills is never held twice.  Returns where it
// begins now and its usable size.
std::pair<char*, std::size_t> grow_newest_block(entry_table& table, char* text, std::size_t used,
                                                std::size_t size);

// Copies `text` into the table as its next entry.
void keep_entry(entry_storage& storage, std::string_view text);

// A line that crosses the read blocks, gathered where it will stay: it grows
// in place where the system can (a large block is moved by remapping its
// pages, not by copying them), and a long one becomes a block of the table
// of its own, so that no line is ever held twice.
struct long_line {
    char* text = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool cut = false;  // a NUL ended the entry: the rest of the line is dropped

    long_line() = default;
    long_line(const long_line&) = delete;
    long_line& operator=(const long_line&) = delete;
    ~long_line();
};

// Adds a part of the line; nothing behind a NUL is kept.
void append_part(long_line& line, std::string_view part);

// Keeps the gathered line, `text` of it, as the table's next entry, and
// empties `line` for the next one.
void keep_long_line(entry_storage& storage, long_line& line, std::string_view text);

#endif
