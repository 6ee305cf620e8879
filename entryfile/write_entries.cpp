#include "entryfile/entryfile.h"

#include <cstring>

void write_entries(std::FILE* output_stream, const std::vector<std::string>& entries) {
    // Gathered into large blocks: one stream call per entry would cost more
    // than the copy.
    std::vector<char> block(1 << 16);
    std::size_t used = 0;
    auto flush_block = [&] {
        std::fwrite(block.data(), 1, used, output_stream);
        used = 0;
    };
    for (const std::string& entry : entries) {
        if (entry.size() + 1 > block.size() - used) flush_block();
        if (entry.size() + 1 > block.size()) {
            std::fwrite(entry.data(), 1, entry.size(), output_stream);
            std::putc('\n', output_stream);
            continue;
        }
        std::memcpy(block.data() + used, entry.data(), entry.size());
        used += entry.size();
        block[used++] = '\n';
    }
    flush_block();
}
