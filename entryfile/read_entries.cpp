// SPDX-License-Identifier: MIT
#include "entryfile/entryfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entry_storage.h"
#include "kept_lines.h"

namespace {

// Reads the lines that are index entries when `index_entries`, the others
// otherwise, each a copy.
read_status read_lines(std::FILE* input_stream, entry_storage& storage, std::size_t capacity,
                       bool index_entries) {
    entry_table& table = storage.table;
    // A file of a megabyte and more gets one block for all its lines (with
    // room for lines of 72 bytes on average), of large pages.
    struct stat status;
    if (fstat(fileno(input_stream), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size >= (1 << 20)) {
        auto size = static_cast<std::size_t>(status.st_size);
        storage.next_block = std::max(size + size / 8, std::size_t{2} << 20);
    }
    long_line started;  // the line that began in an earlier block
    std::size_t line_number = 0;
    // Keeps a line's kept text; false when it does not fit.
    auto keep_line = [&](std::string_view line, bool ended_by_newline) {
        ++line_number;
        bool gathered = line.data() == started.text;
        // A line cut at a NUL has lost the end that a carriage return counts at.
        std::string_view text = kept_text(line, ended_by_newline && !(gathered && started.cut));
        if (is_index_entry(text) != index_entries) {
            started.size = 0;
            started.cut = false;
            return true;
        }
        if (table.entries.size() >= capacity) return false;
        table.line_numbers.push_back(line_number);
        if (gathered) {
            keep_long_line(storage, started, text);
        } else {
            keep_entry(storage, text);
        }
        return true;
    };

    auto block = std::make_unique_for_overwrite<char[]>(io_block_size);
    bool in_line = false;  // a line began in an earlier block
    std::size_t got;
    while ((got = std::fread(block.get(), 1, io_block_size, input_stream)) > 0) {
        std::string_view rest(block.get(), got);
        for (std::size_t newline; (newline = rest.find('\n')) != std::string_view::npos;) {
            std::string_view line = rest.substr(0, newline);
            if (in_line) {
                append_part(started, line);
                line = {started.text, started.size};
            }
            if (!keep_line(line, true)) return read_status::too_many_entries;
            in_line = false;
            rest.remove_prefix(newline + 1);
        }
        if (!rest.empty()) {
            append_part(started, rest);
            in_line = true;
        }
    }
    if (std::ferror(input_stream)) return read_status::input_unreadable;
    // A last line without a line end is kept whole.
    if (in_line && !keep_line({started.text, started.size}, false))
        return read_status::too_many_entries;
    return read_status::complete;
}

}  // namespace

read_status read_entries(std::FILE* input_stream, entry_table& table, std::size_t capacity) {
    table = entry_table{};
    entry_storage storage{table};
    return read_lines(input_stream, storage, capacity, false);
}

read_status read_index_entries(std::FILE* input_stream, entry_table& table) {
    table = entry_table{};
    entry_storage storage{table};
    return read_lines(input_stream, storage, static_cast<std::size_t>(-1), true);
}

read_status read_index_lines(std::FILE* input_stream, index_lines& lines) {
    lines = index_lines{};
    // Read whole into one block (a regular file's size and a byte more, to
    // see that it ends), then cut down in place to the kept lines, and the
    // block to them: a large block gives its pages back without a copy.
    std::size_t capacity = io_block_size;
    struct stat status;
    if (fstat(fileno(input_stream), &status) == 0 && S_ISREG(status.st_mode))
        capacity = static_cast<std::size_t>(status.st_size) + 1;
    auto resize = [&](std::size_t size) {
        void* moved = std::realloc(lines.text.get(), size);
        if (moved == nullptr) throw std::bad_alloc();
        static_cast<void>(lines.text.release());
        lines.text.reset(static_cast<char*>(moved));
        capacity = size;
    };
    resize(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) resize(capacity * 2);
        std::size_t got = std::fread(lines.text.get() + used, 1, capacity - used, input_stream);
        if (got == 0) break;
        used += got;
    }
    if (std::ferror(input_stream)) return read_status::input_unreadable;
    char* text = lines.text.get();
    std::size_t kept_end = 0;
    std::size_t line_number = 0;
    std::size_t kept_lines = 0;
    bool behind_kept = false;
    for (std::size_t begin = 0; begin < used;) {
        std::size_t newline = std::string_view(text, used).find('\n', begin);
        bool ended_by_newline = newline != std::string_view::npos;
        std::size_t end = ended_by_newline ? newline : used;
        std::string_view line(text + begin, end - begin);
        begin = end + 1;
        ++line_number;
        std::string_view kept = kept_text(line, ended_by_newline);
        if (!is_index_entry(kept)) {
            behind_kept = false;
            continue;
        }
        if (!behind_kept) lines.numbering.emplace_back(kept_lines, line_number);
        behind_kept = true;
        ++kept_lines;
        // What is kept is shorter than its line and the line's end, where
        // its newline goes.
        kept.remove_prefix(index_entry_mark.size());
        std::memmove(text + kept_end, kept.data(), kept.size());
        kept_end += kept.size();
        text[kept_end++] = '\n';
    }
    lines.size = kept_end;
    resize(std::max<std::size_t>(kept_end, 1));
    return read_status::complete;
}
