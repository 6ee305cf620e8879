// The fast sort must leave the entries in exactly the plain quicksort's order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "collate/collate.h"
#include "collate/german_order.h"
#include "fuzz_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> entries = split_at_nul(data, size);
    // Weightless digits tell apart entries that weigh the same, so that any
    // change of their order shows.
    static const char tag_digits[] = " '-@\\^`{}~";
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t n = i; n > 0; n /= 10) entries[i] += tag_digits[n % 10];

    std::vector<std::string> plain = entries;
    sort_entries(plain, 0, static_cast<int>(plain.size()) - 1, compare_lines);
    sort_entries_in_german_order(entries);
    if (entries != plain) std::abort();
    return 0;
}
