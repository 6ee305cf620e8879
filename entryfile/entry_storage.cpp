#include "entry_storage.h"

#include <algorithm>
#include <cstring>

namespace {

// One allocation for many entries: no allocation, and no release, per line.
// Blocks grow from small ones for small inputs.
constexpr std::size_t largest_block = std::size_t{1} << 21;

}  // namespace

void keep_entry(entry_storage& storage, std::string_view text) {
    std::size_t needed = text.size() + 1 + entry_growth;
    if (needed > storage.room) {
        std::size_t size = std::max(storage.next_block, needed);
        storage.next_block = std::min(storage.next_block * 2, largest_block);
        storage.table.storage.push_back(std::make_unique_for_overwrite<char[]>(size));
        storage.free = storage.table.storage.back().get();
        storage.room = size;
    }
    std::memcpy(storage.free, text.data(), text.size());
    storage.free[text.size()] = '\0';
    storage.table.entries.emplace_back(storage.free, text.size());
    storage.free += needed;
    storage.room -= needed;
}
