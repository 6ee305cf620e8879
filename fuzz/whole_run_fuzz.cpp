// SPDX-License-Identifier: MIT
// The stages of a run on arbitrary input bytes: read, sort (under -u when the
// first byte has bit 1 set, under -d when it has bit 2 but not bit 1), strip
// the keys, replace repeated authors (under -K, bit 0; as read under -d),
// write.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "collate/collate.h"
#include "entryfile/entryfile.h"
#include "fuzz_lines.h"
#include "german_order.h"
#include "plain_models.h"
#include "rewrite/rewrite.h"

namespace {

std::FILE* stream_holding(std::string_view bytes) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    bool replace_authors = data[0] & 1;
    line_weighing weighing = data[0] & 2   ? line_weighing::utf8
                             : data[0] & 4 ? line_weighing::reading
                                           : line_weighing::plain;
    const bool as_read = weighing == line_weighing::reading;
    const std::string expanded = expand_runs(data + 1, size - 1);
    std::string_view input = expanded;

    std::FILE* input_stream = stream_holding(input);
    entry_table table;
    read_status status = read_entries(
        input_stream, table, 10000, replace_authors ? entry_room::to_grow : entry_room::to_shorten);
    std::vector<std::span<char>>& entries = table.entries;
    std::fclose(input_stream);
    std::vector<std::string> kept = kept_lines(input);
    if (kept.size() > 10000) {
        require(status == read_status::too_many_entries);
        return 0;
    }
    require(status == read_status::complete && texts_of(entries) == kept);
    int count = static_cast<int>(kept.size());

    sort_entries_in_german_order(entries, weighing);
    // The entries read may be views into the input as read: the models
    // compare their texts.
    line_comparison compare = weighing == line_weighing::utf8 ? compare_utf8_lines
                              : as_read                       ? compare_reading_lines
                                                              : compare_lines;
    const std::vector<std::string> sorted = texts_of(entries);
    for (std::size_t i = 1; i < sorted.size(); ++i)
        require(compare(sorted[i - 1].c_str(), sorted[i].c_str()) <= 0);
    std::vector<std::string> stripped_plainly;
    for (const std::string& entry : sorted) stripped_plainly.push_back(strip_keys_plainly(entry));
    strip_hidden_keys(entries);
    require(texts_of(entries) == stripped_plainly);
    if (replace_authors) {
        std::vector<std::string> replaced_plainly = texts_of(entries);
        if (as_read) {
            replace_authors_as_read_plainly(replaced_plainly);
        } else {
            replace_authors_plainly(replaced_plainly);
        }
        replace_repeated_authors(entries, as_read);
        require(texts_of(entries) == replaced_plainly);
    }

    std::FILE* output_stream = std::tmpfile();
    write_entries(output_stream, entries);
    std::rewind(output_stream);
    int newlines = 0;
    for (int c; (c = std::getc(output_stream)) != EOF;) newlines += c == '\n';
    std::fclose(output_stream);
    require(newlines == count);
    return 0;
}
