// Internal to entryfile: the texts of an entry table, kept one after the
// other in large blocks, each with its NUL and the room behind it.
#ifndef KALMUNEX_ENTRYFILE_ENTRY_STORAGE_H
#define KALMUNEX_ENTRYFILE_ENTRY_STORAGE_H

#include <cstddef>
#include <string_view>

#include "entryfile/entryfile.h"

struct entry_storage {
    entry_table& table;
    std::size_t next_block = std::size_t{1} << 16;  // doubles up to 2 MiB from 64 KiB
    char* free = nullptr;                           // the unused end of the newest block
    std::size_t room = 0;
};

// Copies `text` into the table as its next entry.
void keep_entry(entry_storage& storage, std::string_view text);

#endif
