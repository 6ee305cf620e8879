// SPDX-License-Identifier: MIT
// The fast sort must leave the entries in exactly the plain quicksort's order,
// by bytes or, when the first byte is odd, under -u.
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "collate/collate.h"
#include "fuzz_lines.h"
#include "german_order.h"
#include "string_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    bool utf8 = data[0] & 1;
    std::vector<std::string> entries = split_into_lines(data + 1, size - 1);
    // Weightless digits tell apart entries that weigh the same, so that any
    // change of their order shows.
    static const char tag_digits[] = " '-@\\^`{}~";
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t n = i; n > 0; n /= 10) entries[i] += tag_digits[n % 10];

    std::vector<std::string> plain = entries;
    sort_entries(plain, 0, static_cast<int>(plain.size()) - 1,
                 utf8 ? compare_utf8_lines : compare_lines);
    sort_entries_in_german_order(entries, utf8 ? line_weighing::utf8 : line_weighing::plain);
    require(entries == plain);
    return 0;
}
