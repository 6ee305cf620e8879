// The stages of a run on arbitrary input bytes: read, sort, strip the keys,
// replace repeated authors (under -K, chosen by the first byte), write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "collate/collate.h"
#include "entryfile/entryfile.h"
#include "rewrite/rewrite.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// Lines the reader keeps: every line, the last one without a line end too,
// but those that begin with "\indexentry".
int count_kept_lines(std::string_view input) {
    int kept = 0;
    while (!input.empty()) {
        std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        if (!line.starts_with("\\indexentry")) ++kept;
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    return kept;
}

// Hidden keys removed character by character, the plain way.
std::string strip_keys_plainly(const std::string& entry) {
    std::string result;
    std::size_t brace_mark = 0;
    for (std::size_t read = 0; read < entry.size(); ++read) {
        if (entry[read] == '{') {
            brace_mark = result.size();
        } else if (entry[read] == '}' && read + 2 < entry.size() && entry[read + 1] == '@') {
            read += 2;
            result.resize(brace_mark);
        }
        result.push_back(entry[read]);
    }
    return result;
}

std::FILE* stream_holding(std::string_view bytes) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    bool author_killing = data[0] & 1;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::FILE* input_stream = stream_holding(input);
    std::vector<std::string> entries;
    int count = read_entries(input_stream, entries, entry_capacity);
    std::fclose(input_stream);
    require(count == count_kept_lines(input));

    sort_entries_in_german_order(entries);
    for (std::size_t i = 1; i < entries.size(); ++i)
        require(compare_lines(entries[i - 1].c_str(), entries[i].c_str()) <= 0);
    std::vector<std::string> stripped_plainly;
    for (const std::string& entry : entries) stripped_plainly.push_back(strip_keys_plainly(entry));
    strip_hidden_keys(entries);
    require(entries == stripped_plainly);
    if (author_killing) replace_repeated_authors(entries);

    std::FILE* output_stream = std::tmpfile();
    write_entries(output_stream, entries);
    std::rewind(output_stream);
    int newlines = 0;
    for (int c; (c = std::getc(output_stream)) != EOF;) newlines += c == '\n';
    std::fclose(output_stream);
    require(newlines == count);
    return 0;
}
