// SPDX-License-Identifier: MIT
// -x and -c on arbitrary lines: the order, and the level named, are the
// definition's, whichever way round the two lines are asked about, and the
// key shown without -d stands for the line's weights.  The first byte picks
// the weighing.
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "collate/collate.h"
#include "fuzz_lines.h"
#include "order_levels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const line_weighing weighings[] = {line_weighing::plain, line_weighing::utf8,
                                       line_weighing::reading};
    line_weighing weighing = weighings[data[0] % 3];
    std::string bytes = expand_runs(data + 1, size - 1);
    std::vector<std::string> lines =
        split_into_lines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    while (lines.size() < 2) lines.emplace_back();
    // Long lines add nothing that short ones do not reach here, but time.
    for (std::string& line : lines)
        if (line.size() > 300) line.resize(300);
    const std::string& a = lines[0];
    const std::string& b = lines[1];

    order_decision decision = decide_order(a, b, weighing);
    require(decision.order == definition_order(a, b, weighing));
    require(decision.level == definition_level(a, b, weighing));
    require(compare_in_order(a, b, weighing) == decision.order);
    require(decide_order(b, a, weighing).order == -decision.order);
    require(!decision.reason.empty());
    if (weighing != line_weighing::reading) {
        require(weights_shown(show_line_key(a, weighing)) == definition_weights(a, weighing));
    } else {
        show_line_key(a, weighing);
    }
    return 0;
}
