// SPDX-License-Identifier: MIT
#include "german_order.h"

#include "utf8_sort_form.h"

std::string utf8_sort_form(std::string_view line) {
    std::string form(line.size() + 1, '\0');
    // The returned length cuts off the unused zero bytes.
    form.resize(collation_detail::write_utf8_sort_form(line, form.data()));
    return form;
}

int compare_utf8_lines(const char* first, const char* second) {
    // Both temporary forms live until the return expression ends, so the pointers stay valid
    // throughout the comparison.
    return compare_lines(utf8_sort_form(first).c_str(), utf8_sort_form(second).c_str());
}
