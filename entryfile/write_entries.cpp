// SPDX-License-Identifier: MIT
#include "entryfile/entryfile.h"

#include <cstring>
#include <memory>

void write_entries(std::FILE* output_stream, const std::vector<std::span<char>>& entries) {
    // Gathered into large blocks: one stream call per entry would cost more
    // than the copy.
    auto block = std::make_unique_for_overwrite<char[]>(io_block_size);
    std::size_t used = 0;
    auto flush_block = [&] {
        std::fwrite(block.get(), 1, used, output_stream);
        used = 0;
    };
    for (std::span<char> entry : entries) {
        if (entry.size() + 1 > io_block_size - used) flush_block();
        if (entry.size() + 1 > io_block_size) {
            std::fwrite(entry.data(), 1, entry.size(), output_stream);
            std::putc('\n', output_stream);
            continue;
        }
        std::memcpy(block.get() + used, entry.data(), entry.size());
        used += entry.size();
        block[used++] = '\n';
    }
    flush_block();
}
