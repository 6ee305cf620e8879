// The ranking must give ordinals that order every pair of entries as the
// definition's comparison does: by bytes or, when the first byte is odd,
// under -u.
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
    bool utf8 = data[0] & 1;
    std::string bytes = expand_runs(data + 1, size - 1);
    std::vector<std::string> lines =
        split_at_nul(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (lines.size() > 64) lines.resize(64);
    entry_table table = make_entry_table(lines);
    std::vector<int> ordinals =
        rank_entries(table.entries, utf8 ? line_weighing::utf8 : line_weighing::bytes);
    line_comparison compare = utf8 ? compare_utf8_lines : compare_lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = 0; j < lines.size(); ++j) {
            int order = compare(lines[i].c_str(), lines[j].c_str());
            int ranked = (ordinals[i] > ordinals[j]) - (ordinals[i] < ordinals[j]);
            if (order != ranked) std::abort();
        }
    }
    return 0;
}
