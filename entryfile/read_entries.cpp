#include <string_view>

#include "entryfile/entryfile.h"

namespace {

constexpr std::string_view index_entry_mark = "\\indexentry";

bool is_index_entry(std::string_view line) {
    return line.starts_with(index_entry_mark);
}

// The text of a line as it is kept: without a carriage return that stands
// directly before the newline, and only up to a NUL.
std::string_view kept_text(std::string_view line, bool ended_by_newline) {
    if (ended_by_newline && line.ends_with('\r')) line.remove_suffix(1);
    return line.substr(0, line.find('\0'));
}

}  // namespace

int read_entries(std::FILE* input_stream, std::vector<std::string>& entries, int capacity) {
    int count = 0;
    std::string line;  // grows to the longest line and is reused
    auto keep_line = [&](bool ended_by_newline) {
        std::string_view text = kept_text(line, ended_by_newline);
        bool fits = true;
        if (!is_index_entry(text)) {
            fits = count < capacity;
            if (fits) {
                entries.emplace_back(text);  // sized for this line alone
                ++count;
            }
        }
        line.clear();
        return fits;
    };

    std::vector<char> block(1 << 16);
    std::size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), input_stream)) > 0) {
        std::string_view rest(block.data(), got);
        for (std::size_t newline; (newline = rest.find('\n')) != std::string_view::npos;) {
            line.append(rest.substr(0, newline));
            if (!keep_line(true)) return entries_too_many;
            rest.remove_prefix(newline + 1);
        }
        line.append(rest);
    }
    if (std::ferror(input_stream)) return input_unreadable;
    // A last line without a line end is kept whole.
    if (!line.empty() && !keep_line(false)) return entries_too_many;
    return count;
}
