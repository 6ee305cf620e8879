#include "entry_storage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

// One allocation for many entries: no allocation, and no release, per line.
// Blocks grow from small ones for small inputs.
constexpr std::size_t largest_block = std::size_t{1} << 21;

// Blocks of this size and more are laid on 2 MiB pages where the system has
// them: one page fault where there would be 512.
constexpr std::size_t huge_page = std::size_t{1} << 21;

// A block of at least `size` bytes; returns where it begins and its usable size.
std::pair<char*, std::size_t> add_block(entry_table& table, std::size_t size) {
    if (size < huge_page) {
        table.storage.push_back(std::make_unique_for_overwrite<char[]>(size));
        return {table.storage.back().get(), size};
    }
    size = (size + huge_page - 1) / huge_page * huge_page;
    table.storage.push_back(std::make_unique_for_overwrite<char[]>(size + huge_page));
    auto start = reinterpret_cast<std::uintptr_t>(table.storage.back().get());
    auto* aligned = reinterpret_cast<char*>((start + huge_page - 1) & ~(huge_page - 1));
    madvise(aligned, size, MADV_HUGEPAGE);  // only advice: without it, small pages
    return {aligned, size};
}

}  // namespace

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
