#include "entryfile/entryfile.h"

void write_entries(std::FILE* output_stream, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        std::fwrite(entry.data(), 1, entry.size(), output_stream);
        std::putc('\n', output_stream);
    }
}
