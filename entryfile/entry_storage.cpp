// SPDX-License-Identifier: MIT
#include "entry_storage.h"

// Large pages are only advice, given where the system takes it.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

namespace {

// One allocation for many entries: no allocation, and no release, per line.
// Blocks grow from small ones for small inputs.
constexpr std::size_t largest_block = std::size_t{1} << 21;

// Blocks of this size and more are laid on 2 MiB pages where the system has
// them: one page fault where there would be 512.
constexpr std::size_t huge_page = std::size_t{1} << 21;

char* allocate(std::size_t size) {
    auto* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

// What a block of `size` usable bytes allocates: from 2 MiB, whole large
// pages and one more, to begin on a page boundary.
std::size_t allocated_size(std::size_t& size) {
    if (size < huge_page) return size;
    size = (size + huge_page - 1) / huge_page * huge_page;
    return size + huge_page;
}

// Where the usable bytes of an allocation of `allocated` bytes for `size`
// usable ones begin.  The advice is given for every page of the allocation:
// given for part of a mapping, it would cut the mapping in parts, which
// realloc then cannot move by remapping.
char* usable_start(char* allocation, std::size_t size, std::size_t allocated) {
    if (size < huge_page) return allocation;
    auto start = reinterpret_cast<std::uintptr_t>(allocation);
    auto* aligned = reinterpret_cast<char*>((start + huge_page - 1) & ~(huge_page - 1));
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t end = (start + allocated + page - 1) & ~(page - 1);
    // Only advice: without it, small pages.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    static_cast<void>(allocated);
#endif
    return aligned;
}

}  // namespace

std::pair<char*, std::size_t> add_block(entry_table& table, std::size_t size) {
    table.storage.reserve(table.storage.size() + 1);
    const std::size_t allocated = allocated_size(size);
    table.storage.emplace_back(allocate(allocated));
    return {usable_start(table.storage.back().get(), size, allocated), size};
}

std::pair<char*, std::size_t> grow_newest_block(entry_table& table, char* text, std::size_t used,
                                                std::size_t size) {
    char* const allocation = table.storage.back().get();
    const auto offset = static_cast<std::size_t>(text - allocation);
    const std::size_t allocated = allocated_size(size);
    auto* grown = static_cast<char*>(std::realloc(allocation, allocated));
    if (grown == nullptr) throw std::bad_alloc();
    // The old allocation is realloc's now: given up without being freed.
    static_cast<void>(table.storage.back().release());
    table.storage.back().reset(grown);
    char* start = usable_start(grown, size, allocated);
    if (start != grown + offset) std::memmove(start, grown + offset, used);
    return {start, size};
}

void keep_entry(entry_storage& storage, std::string_view text) {
    std::size_t needed = text.size() + 1 + entry_growth;
    if (needed > storage.room) {
        std::tie(storage.free, storage.room) =
            add_block(storage.table, std::max(storage.next_block, needed));
        storage.next_block = std::min(storage.next_block * 2, largest_block);
    }
    std::memcpy(storage.free, text.data(), text.size());
    storage.free[text.size()] = '\0';
    storage.table.entries.emplace_back(storage.free, text.size());
    storage.free += needed;
    storage.room -= needed;
}

void entry_block_release::operator()(char* block) const {
    std::free(block);
}

long_line::~long_line() {
    std::free(text);
}

void append_part(long_line& line, std::string_view part) {
    if (line.cut) return;
    std::size_t nul = part.find('\0');
    if (nul != std::string_view::npos) {
        part = part.substr(0, nul);
        line.cut = true;
    }
    // Room for the NUL and the growth behind the text is there from the start.
    std::size_t needed = line.size + part.size() + 1 + entry_growth;
    if (needed > line.capacity) {
        std::size_t capacity = std::max(needed, line.capacity + line.capacity / 2);
        auto* grown = static_cast<char*>(std::realloc(line.text, capacity));
        if (grown == nullptr) throw std::bad_alloc();
        line.text = grown;
        line.capacity = capacity;
    }
    std::memcpy(line.text + line.size, part.data(), part.size());
    line.size += part.size();
}

void keep_long_line(entry_storage& storage, long_line& line, std::string_view text) {
    // A short line is copied among the others; a long one keeps its block.
    if (text.size() < largest_block) {
        keep_entry(storage, text);
    } else {
        line.text[text.size()] = '\0';
        storage.table.storage.reserve(storage.table.storage.size() + 1);
        storage.table.entries.reserve(storage.table.entries.size() + 1);
        storage.table.storage.emplace_back(line.text);
        storage.table.entries.emplace_back(line.text, text.size());
        line.text = nullptr;
        line.capacity = 0;
    }
    line.size = 0;
    line.cut = false;
}
