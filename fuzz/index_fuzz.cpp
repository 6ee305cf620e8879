// SPDX-License-Identifier: MIT
// -i on any index entries: every line comes out, a faulty one as it was, and
// every other one still an entry of makeindex's syntax with as many levels,
// each key a rank key.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "checks.h"
#include "entryfile/entryfile.h"
#include "fuzz_lines.h"
#include "index/index.h"
#include "parse_index_entry.h"

namespace {

bool is_rank_key(std::string_view key) {
    if (!key.empty() && ((key[0] >= 'a' && key[0] <= 'z') || key[0] == '*')) key.remove_prefix(1);
    if (key.empty()) return false;
    for (char c : key)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes = expand_runs(data, size);
    std::vector<std::string> lines =
        split_into_lines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (lines.size() > 64) lines.resize(64);
    std::vector<std::size_t> numbers;
    for (std::string& line : lines) {
        line.insert(0, "\\indexentry");
        numbers.push_back(numbers.size() + 1);
    }
    entry_table table = make_entry_table(lines);
    ranked_index ranked = rank_index_entries(table.entries, numbers);
    require(ranked.entries.size() == lines.size());
    std::vector<std::string> written = texts_of(ranked.entries);
    std::size_t faults = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto before = parse_index_entry(lines[i]);
        auto after = parse_index_entry(written[i]);
        if (std::holds_alternative<index_fault>(before)) {
            require(written[i] == lines[i]);
            require(faults < ranked.faults.size() && ranked.faults[faults++].line_number == i + 1);
            continue;
        }
        require(std::holds_alternative<parsed_index_entry>(after));
        const auto& was = std::get<parsed_index_entry>(before);
        const auto& is = std::get<parsed_index_entry>(after);
        require(is.level_count == was.level_count);
        for (std::size_t l = 0; l < is.level_count; ++l) require(is_rank_key(is.levels[l].key));
        // What follows the levels stays as it was.
        require(written[i].substr(is.levels_end) == lines[i].substr(was.levels_end));
    }
    require(faults == ranked.faults.size());
    return 0;
}
