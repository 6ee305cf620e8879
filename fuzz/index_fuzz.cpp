// SPDX-License-Identifier: MIT
// -i on any index entries: every line comes out, a faulty one as it was, and
// every other one still an entry of makeindex's syntax with as many levels,
// each key a rank key.  The first-level keys that -i -x and -i -c show, in
// their order, are names whose rank keys rise one after another.  A name
// gets one rank for each text it has (`KEY@TEXT`), and a text whose last
// backslash escapes what follows it is one entry only with texts that end
// so too: without an '@' or a backslash, each name has one rank.
#include <cstdint>
#include <set>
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

// The rank's digits of a rank key.
std::string_view rank_digits(std::string_view key) {
    return key.substr(key.find_first_of("0123456789"));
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
    std::vector<std::string_view> first_keys(lines.size());  // of each entry kept, by line
    std::set<std::string_view> first_ranks;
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
        first_keys[i] = is.levels[0].key;
        first_ranks.insert(rank_digits(is.levels[0].key));
        // What follows the levels stays as it was.
        require(written[i].substr(is.levels_end) == lines[i].substr(was.levels_end));
    }
    require(faults == ranked.faults.size());

    const std::vector<index_key> ordered =
        order_index_keys(read_index_keys(table.entries, numbers).keys);
    require(ordered.size() <= first_ranks.size());
    if (bytes.find_first_of("@\\") == std::string::npos)
        require(ordered.size() == first_ranks.size());
    std::string_view rank_before;
    for (const index_key& key : ordered) {
        const std::string_view rank = rank_digits(first_keys[key.line_number - 1]);
        require(rank_before.empty() || rank > rank_before);
        rank_before = rank;
    }
    return 0;
}
