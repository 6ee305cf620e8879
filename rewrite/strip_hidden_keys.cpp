#include "rewrite/rewrite.h"

namespace {

// Rebuilt in place: the write position never passes the read position.
void strip_keys_of(std::string& entry) {
    if (entry.find("}@") == std::string::npos) return;  // the common case: no key
    std::size_t length = entry.size();
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t brace_mark = 0;  // where the most recent '{' was written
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
