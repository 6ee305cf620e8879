// The ranking must give ordinals that order every pair of entries as the
// definition's comparison does; the first byte chooses what it ranks by.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entryfile/entryfile.h"
#include "fuzz_lines.h"
#include "german_order.h"
#include "rank_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const rank_by by = static_cast<rank_by>(data[0] % 4);
    std::string bytes = expand_runs(data + 1, size - 1);
    std::vector<std::string> lines =
        split_into_entries(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (lines.size() > 64) lines.resize(64);
    entry_table table = make_entry_table(lines);
    std::vector<int> ordinals = rank_entries(table.entries, by);
    line_comparison compare = by == rank_by::weights        ? compare_lines
                              : by == rank_by::utf8_weights ? compare_utf8_lines
                              : by == rank_by::reading      ? compare_reading_first_level
                                                            : nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = 0; j < lines.size(); ++j) {
            int order = compare != nullptr ? compare(lines[i].c_str(), lines[j].c_str())
                                           : lines[i].compare(lines[j]);
            order = (order > 0) - (order < 0);
            int ranked = (ordinals[i] > ordinals[j]) - (ordinals[i] < ordinals[j]);
            if (order != ranked) std::abort();
        }
    }
    return 0;
}
