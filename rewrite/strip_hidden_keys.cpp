#include "rewrite/rewrite.h"

namespace {

// Rebuilt in place: the write position never passes the read position.
void strip_keys_of(std::string& entry) {
    // Nothing changes before the first key end, and every key end holds an
    // '@': the scan starts at the '}' that may stand before the first '@'.
    std::size_t first_at = entry.find('@');
    if (first_at == std::string::npos) return;
    std::size_t start = first_at == 0 ? 0 : first_at - 1;
    std::size_t opening = start == 0 ? std::string::npos : entry.rfind('{', start - 1);

    std::size_t length = entry.size();
    std::size_t read = start;
    std::size_t write = start;
    // Where the most recent '{' was written.
    std::size_t brace_mark = opening == std::string::npos ? 0 : opening;
    while (read < length) {
        if (entry[read] == '{') {
            brace_mark = write;
        } else if (entry[read] == '}' && read + 2 < length && entry[read + 1] == '@') {
            // A key end: drop everything from the most recent '{' through the
            // '@'.  The character after the '@' is copied without these tests.
            read += 2;
            write = brace_mark;
        }
        entry[write++] = entry[read++];
    }
    entry.resize(write);
}

}  // namespace

void strip_hidden_keys(std::vector<std::string>& entries) {
    for (std::string& entry : entries) strip_keys_of(entry);
}
