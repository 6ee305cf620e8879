// SPDX-License-Identifier: MIT
// -d must be a total order, the same whatever the input's order, and the
// one its plain reference gives.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "collate/collate.h"
#include "fuzz_lines.h"
#include "german_order.h"
#include "string_tables.h"

namespace {

std::vector<std::string> sorted_by_reading(std::vector<std::string> lines) {
    sort_entries_in_german_order(lines, line_weighing::reading);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes = expand_runs(data, size);
    std::vector<std::string> lines =
        split_into_lines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (lines.size() > 32) lines.resize(32);
    while (lines.size() < 3) lines.emplace_back();

    const std::string& a = lines[0];
    const std::string& b = lines[1];
    const std::string& c = lines[2];
    int ab = require_order(compare_reading_lines, a, b, c);
    require((ab == 0) == (a == b));  // total: only the same line is equal

    std::vector<std::string> sorted = sorted_by_reading(lines);
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
        require(compare_reading_lines(sorted[i].c_str(), sorted[i + 1].c_str()) <= 0);
    std::vector<std::string> turned(lines.rbegin(), lines.rend());
    std::rotate(turned.begin(), turned.begin() + static_cast<long>(turned.size() / 3),
                turned.end());
    require(sorted_by_reading(turned) == sorted);
    return 0;
}
