// SPDX-License-Identifier: MIT
#include "entryfile/entryfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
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

// The input is read this much at a time at most: an input of too many lines
// is not read far beyond the last line that fits, and a line cut by a NUL
// not far beyond the NUL.
constexpr std::size_t read_at_once = std::size_t{1} << 20;

// The largest file whose entries are given room to grow by moving them
// apart where they were read.
constexpr std::size_t moved_apart_up_to = std::size_t{4} << 20;

// Where the input is read to: a block of the table, that the whole input
// fits in when it is a file that keeps its size.  One byte more stands
// behind its room, for the NUL behind a last line without a line end.
struct input_block {
    char* text = nullptr;
    std::size_t room = 0;
    std::size_t used = 0;
};

input_block add_input_block(entry_table& table, std::size_t room) {
    auto [text, size] = add_block(table, room + 1);
    return {text, size - 1, 0};
}

// Moves the entries apart, so that entry_growth bytes stand free behind
// each one's NUL: in place, each moved once, where they are all in `block`
// with room enough; as copies where the input outgrew its first block.
void make_room_behind(entry_table& table, const input_block& block) {
    std::vector<std::span<char>>& entries = table.entries;
    if (table.storage.size() == 1 && block.room - block.used >= entries.size() * entry_growth) {
        // From the last: each moves no less far than the one before it.
        for (std::size_t i = entries.size(); i-- > 0;) {
            char* moved = entries[i].data() + i * entry_growth;
            std::memmove(moved, entries[i].data(), entries[i].size() + 1);
            entries[i] = {moved, entries[i].size()};
        }
        return;
    }
    entry_table copies;
    entry_storage storage{copies};
    copies.entries.reserve(entries.size());
    for (std::span<char> entry : entries) keep_entry(storage, {entry.data(), entry.size()});
    entries = std::move(copies.entries);
    table.storage = std::move(copies.storage);
}

// Reads the kept lines as views into blocks that hold the input as it was
// read: each line's text stays where it was read, and the byte behind it
// (its line end, or the NUL that cut it) becomes a NUL.  The bytes of a line
// behind its NUL are read over, never gathered.
read_status read_into_blocks(std::FILE* input_stream, entry_table& table, std::size_t capacity,
                             std::optional<std::size_t> file_size, entry_room room) {
    // The end of a file is read too; entries that grow need room behind them.
    std::size_t expected = file_size && *file_size > 0 ? *file_size + 1 : io_block_size;
    if (room == entry_room::to_grow) expected += std::min(capacity, expected) * entry_growth;
    // A file of a megabyte and more is read onto large pages: one page fault
    // where there would be hundreds.  The byte behind the room counts: with
    // it, a file of up to 2 MiB takes one page, not two.
    if (expected >= (std::size_t{1} << 20))
        expected = std::max(expected, (std::size_t{2} << 20) - 1);
    input_block block = add_input_block(table, expected);
    // Room for the slots at once: only the part that is used is touched.
    table.entries.reserve(std::min(capacity, expected / 2 + 1));
    table.line_numbers.reserve(table.entries.capacity());

    std::size_t line_start = 0;    // in the block, of the first line not yet taken
    std::size_t searched = 0;      // no newline from line_start up to here
    std::size_t nul_searched = 0;  // no NUL in the line begun up to here
    bool holds_nul = false;        // only then are the lines searched for one
    bool cut = false;              // the line begun ends at a NUL, the last byte kept
    std::size_t entries_before_block = 0;
    std::size_t line_number = 0;
    // Takes the line of the block from line_start to `end` as the next entry,
    // if it is kept; false when it does not fit.
    auto take_line = [&](std::size_t end, bool ended_by_newline) {
        ++line_number;
        std::string_view line(block.text + line_start, end - line_start);
        if (ended_by_newline && line.ends_with('\r')) line.remove_suffix(1);
        if (holds_nul) line = line.substr(0, line.find('\0'));
        if (is_index_entry(line)) return true;
        if (table.entries.size() >= capacity) return false;
        block.text[line_start + line.size()] = '\0';
        table.entries.emplace_back(block.text + line_start, line.size());
        table.line_numbers.push_back(line_number);
        return true;
    };

    for (;;) {
        if (block.used == block.room) {
            // More than the file's size promised, or not a file: the line
            // begun moves on to a larger block, and a block that no entry
            // was taken from is given back.
            const std::size_t begun = block.used - line_start;
            const std::size_t larger = std::max(block.room, begun) * 2;
            input_block next;
            if (table.entries.size() == entries_before_block) {
                // No entry was taken from it: it grows, where a long line
                // fills it, without being held twice.
                std::memmove(block.text, block.text + line_start, begun);
                auto [text, size] = grow_newest_block(table, block.text, begun, larger + 1);
                next = {text, size - 1, begun};
            } else {
                next = add_input_block(table, larger);
                std::memcpy(next.text, block.text + line_start, begun);
                next.used = begun;
            }
            entries_before_block = table.entries.size();
            searched -= line_start;
            nul_searched = std::max(nul_searched, line_start) - line_start;
            line_start = 0;
            block = next;
        }
        char* const read_to = block.text + block.used;
        const std::size_t wanted = std::min(block.room - block.used, read_at_once);
        const std::size_t got = std::fread(read_to, 1, wanted, input_stream);
        std::size_t kept = got;
        if (cut) {
            // What was read up to the line's newline is dropped.
            const void* newline = std::memchr(read_to, '\n', got);
            if (newline != nullptr) {
                cut = false;
                kept = got - static_cast<std::size_t>(static_cast<const char*>(newline) - read_to);
                std::memmove(read_to, newline, kept);
            } else {
                kept = 0;
            }
        }
        holds_nul = holds_nul || std::memchr(read_to, '\0', kept) != nullptr;
        block.used += kept;
        for (const void* newline; (newline = std::memchr(block.text + searched, '\n',
                                                         block.used - searched)) != nullptr;) {
            const auto end =
                static_cast<std::size_t>(static_cast<const char*>(newline) - block.text);
            if (!take_line(end, true)) return read_status::too_many_entries;
            line_start = searched = end + 1;
        }
        searched = block.used;
        if (holds_nul && !cut) {
            nul_searched = std::max(nul_searched, line_start);
            const void* nul =
                std::memchr(block.text + nul_searched, '\0', block.used - nul_searched);
            if (nul != nullptr) {
                block.used =
                    static_cast<std::size_t>(static_cast<const char*>(nul) - block.text) + 1;
                searched = block.used;
                cut = true;
            }
            nul_searched = block.used;
        }
        // A terminal ends a read short where its user ends the input with
        // Ctrl-D, and may give more after it: the input ends where a read
        // gives nothing.
        if (got == 0) break;
    }
    if (std::ferror(input_stream)) return read_status::input_unreadable;
    // A last line without a line end is kept whole.
    if (line_start < block.used && !take_line(block.used, false))
        return read_status::too_many_entries;
    if (room == entry_room::to_grow) make_room_behind(table, block);
    return read_status::complete;
}

// The size of the input where it is a file.
std::optional<std::size_t> file_size(std::FILE* input_stream) {
    struct stat status;
    if (fstat(fileno(input_stream), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<std::size_t>(status.st_size);
}

}  // namespace

read_status read_entries(std::FILE* input_stream, entry_table& table, std::size_t capacity,
                         entry_room room) {
    table = entry_table{};
    // Entries that grow are moved apart in the block they were read into
    // where that is a file small enough to stay in the processor's caches
    // while they move; otherwise each line is copied from the read block it
    // was just read into, which reads every byte from memory once.
    const std::optional<std::size_t> size = file_size(input_stream);
    if (room == entry_room::to_shorten || (size && *size <= moved_apart_up_to))
        return read_into_blocks(input_stream, table, capacity, size, room);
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
