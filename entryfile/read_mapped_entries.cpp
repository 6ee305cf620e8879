// SPDX-License-Identifier: MIT
#include "kept_lines.h"

#include <sys/stat.h>

// Where the system has POSIX's mappings.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#define KALMUNEX_MAPS_INPUT 1
#else
#define KALMUNEX_MAPS_INPUT 0
#endif

#include <algorithm>
#include <span>
#include <vector>

#if KALMUNEX_MAPS_INPUT

namespace {

// A smaller input's pages are all mapped in one call, where there would be a
// fault for every few of them; they count for little more than the input.
constexpr std::size_t filled_at_once = std::size_t{4} << 20;

// A long line is searched this much at a time, and the pages behind a NUL in
// it, which nothing keeps, are given back as it goes.
constexpr std::size_t searched_at_once = std::size_t{4} << 20;

std::string_view map_input(std::FILE* input_stream, entry_table& table) {
    struct stat status;
    const int descriptor = fileno(input_stream);
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= 0 || std::ftell(input_stream) != 0)
        return {};
    auto size = static_cast<std::size_t>(status.st_size);
    int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
    if (size <= filled_at_once) flags |= MAP_POPULATE;
#endif
    // Filled in read-only, so that only a page that is written to is copied.
    void* mapped = mmap(nullptr, size, PROT_READ, flags, descriptor, 0);
    if (mapped == MAP_FAILED) return {};
    table.mapping = {static_cast<char*>(mapped), input_mapping_release{size}};
    if (mprotect(mapped, size, PROT_READ | PROT_WRITE) != 0) {
        table.mapping.reset();
        return {};
    }
    return {static_cast<const char*>(mapped), size};
}

// Gives back the whole pages of the mapping from `from` up to `to`.
void release_pages(std::string_view input, std::size_t from, std::size_t to) {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<std::uintptr_t>(input.data());
    std::uintptr_t first = (start + from + page - 1) / page * page;
    std::uintptr_t last = (start + to) / page * page;
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);  // only advice
}

// The line that begins at `start`: where its newline is (npos for none), and
// where its first NUL is (npos for none; not looked for in an input that
// `has_nul` says holds none).  Behind a NUL the pages searched are given
// back.
struct line_ends {
    std::size_t newline;
    std::size_t nul;
};

line_ends find_line_ends(std::string_view input, std::size_t start, bool has_nul) {
    line_ends found{std::string_view::npos, std::string_view::npos};
    if (!has_nul) {
        found.newline = input.find('\n', start);
        return found;
    }
    for (std::size_t from = start; from < input.size();) {
        std::string_view part = input.substr(from, searched_at_once);
        std::size_t newline = part.find('\n');
        if (found.nul == std::string_view::npos) {
            std::size_t nul = part.substr(0, newline).find('\0');
            if (nul != std::string_view::npos) found.nul = from + nul;
        }
        if (newline != std::string_view::npos) {
            found.newline = from + newline;
            return found;
        }
        from += part.size();
        if (found.nul != std::string_view::npos) release_pages(input, found.nul + 1, from);
    }
    return found;
}

}  // namespace

void input_mapping_release::operator()(char* mapping) const {
    munmap(mapping, size);
}

// A line that a newline ends, or that a NUL cuts, is a view into the
// mapping; every other one a copy.
std::optional<read_status> read_mapped_entries(std::FILE* input_stream, entry_storage& storage,
                                               std::size_t capacity) {
    const std::string_view input = map_input(input_stream, storage.table);
    if (input.empty()) return std::nullopt;
    std::vector<std::span<char>>& entries = storage.table.entries;
    // Room for the slots at once: only the part of it that is used is
    // touched.
    entries.reserve(std::min(capacity, input.size()));
    std::vector<std::size_t>& line_numbers = storage.table.line_numbers;
    line_numbers.reserve(entries.capacity());
    std::size_t line_number = 0;
    // Most inputs hold no NUL: their lines need not be searched for one.
    const bool has_nul = input.find('\0') != std::string_view::npos;
    for (std::size_t start = 0; start < input.size();) {
        const line_ends ends = find_line_ends(input, start, has_nul);
        const bool ended = ends.newline != std::string_view::npos;
        const std::size_t end = ended ? ends.newline : input.size();
        std::string_view text = input.substr(start, std::min(end, ends.nul) - start);
        const bool cut = ends.nul != std::string_view::npos;
        if (!cut && ended) text = kept_text(text, true);
        start = end + 1;
        ++line_number;
        if (is_index_entry(text)) continue;
        if (entries.size() >= capacity) return read_status::too_many_entries;
        line_numbers.push_back(line_number);
        if (cut || (ended && text.data() + text.size() == input.data() + end)) {
            entries.emplace_back(const_cast<char*>(text.data()), text.size());
        } else {
            keep_entry(storage, text);
        }
    }
    return read_status::complete;
}

#else

void input_mapping_release::operator()(char*) const {}

std::optional<read_status> read_mapped_entries(std::FILE*, entry_storage&, std::size_t) {
    return std::nullopt;
}

#endif
