// SPDX-License-Identifier: MIT
// The ranking must give ordinals that order every pair of entries as the
// definition's comparison does; the first byte chooses what it ranks by.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "checks.h"
#include "entryfile/entryfile.h"
#include "fuzz_lines.h"
#include "german_order.h"
#include "rank_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const rank_by by = static_cast<rank_by>(data[0] % 4);
    // 16 KiB hold a line whose probe doubles nine times from a head's 32
    // weights; more only slows the definition's comparisons, which read a
    // line element by element under -d.
    std::string bytes = expand_runs(data + 1, size - 1, std::size_t{1} << 14);
    std::vector<std::string> lines =
        split_into_lines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (lines.size() > 64) lines.resize(64);
    entry_table table = make_entry_table(lines);
    std::vector<int> ordinals = rank_entries(table.entries, by);
    line_comparison compare = by == rank_by::plain     ? compare_lines
                              : by == rank_by::utf8    ? compare_utf8_lines
                              : by == rank_by::reading ? compare_reading_first_level
                                                       : nullptr;
    auto compare_entries = [&](std::size_t i, std::size_t j) {
        int order = compare != nullptr ? compare(lines[i].c_str(), lines[j].c_str())
                                       : lines[i].compare(lines[j]);
        return (order > 0) - (order < 0);
    };
    // Each comparison orders all lines (the compare_lines and reading targets
    // hold it to that), so entries that compare with their neighbours in the
    // ordinals' order as their ordinals do compare so with every other entry:
    // 63 comparisons where every pair would be 4 032.
    std::vector<std::size_t> by_ordinal(lines.size());
    std::iota(by_ordinal.begin(), by_ordinal.end(), std::size_t{0});
    std::sort(by_ordinal.begin(), by_ordinal.end(),
              [&](std::size_t i, std::size_t j) { return ordinals[i] < ordinals[j]; });
    require(ordinals[by_ordinal.front()] == 0);
    for (std::size_t k = 0; k + 1 < by_ordinal.size(); ++k) {
        const std::size_t i = by_ordinal[k];
        const std::size_t j = by_ordinal[k + 1];
        const int step = ordinals[j] - ordinals[i];  // 0 or 1: the ordinals have no gaps
        require(step <= 1 && compare_entries(i, j) == -step);
    }
    return 0;
}
