// SPDX-License-Identifier: MIT
// compare_lines must be a consistent order and must agree with German order as
// its rules state it, here modelled independently of the single pass.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "collate/collate.h"
#include "fuzz_lines.h"
#include "german_order.h"
#include "plain_models.h"
#include "string_tables.h"

namespace {

// The comparison that the program's sort shows on two different lines: the
// quicksort leaves a pair in place unless the second sorts first, so sorting
// both orders tells before, after and equal apart.
int fast_sort_order(const std::string& a, const std::string& b, line_weighing weighing) {
    std::vector<std::string> forward = {a, b};
    std::vector<std::string> backward = {b, a};
    sort_entries_in_german_order(forward, weighing);
    sort_entries_in_german_order(backward, weighing);
    bool a_first_forward = forward[0] == a && forward[1] == b;
    bool a_first_backward = backward[0] == a && backward[1] == b;
    if (a_first_forward && a_first_backward) return -1;
    if (!a_first_forward && !a_first_backward) return 1;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines = split_into_lines(data, size);
    while (lines.size() < 3) lines.emplace_back();
    const std::string& a = lines[0];
    const std::string& b = lines[1];
    const std::string& c = lines[2];

    int ab = require_order(compare_lines, a, b, c);
    require(ab == model_compare(a, b));
    if (a != b) require(ab == fast_sort_order(a, b, line_weighing::plain));

    // Under -u the sort forms are compared; the same properties hold.
    int utf8_ab = require_order(compare_utf8_lines, a, b, c);
    require(utf8_sort_form(a).size() <= a.size());
    bool ascii = std::all_of(a.begin(), a.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) require(utf8_sort_form(a) == a);
    if (a != b) require(utf8_ab == fast_sort_order(a, b, line_weighing::utf8));
    return 0;
}
