// SPDX-License-Identifier: MIT
// The definition's answers that -x and -c are held to: the order of two
// lines, the level at which they part, and the weights that a key shown by
// -x stands for.
#ifndef KALMUNEX_REFERENCE_ORDER_LEVELS_H
#define KALMUNEX_REFERENCE_ORDER_LEVELS_H

#include <cstring>
#include <string>
#include <vector>

#include "collate/collate.h"
#include "german_order.h"
#include "plain_models.h"

// The level at which the definition first tells the lines apart.
inline order_level definition_level(const std::string& first, const std::string& second,
                                    line_weighing weighing) {
    const char* a = first.c_str();
    const char* b = second.c_str();
    switch (weighing) {
        case line_weighing::plain:
            return compare_lines(a, b) != 0 ? order_level::first : order_level::none;
        case line_weighing::utf8:
            return compare_utf8_lines(a, b) != 0 ? order_level::first : order_level::none;
        case line_weighing::reading:
            break;
    }
    if (compare_reading_first_level(a, b) != 0) return order_level::first;
    if (compare_utf8_lines(a, b) != 0) return order_level::spelling;
    if (std::strcmp(a, b) != 0) return order_level::bytes;
    return order_level::none;
}

inline int definition_order(const std::string& first, const std::string& second,
                            line_weighing weighing) {
    switch (weighing) {
        case line_weighing::plain:
            return compare_lines(first.c_str(), second.c_str());
        case line_weighing::utf8:
            return compare_utf8_lines(first.c_str(), second.c_str());
        case line_weighing::reading:
            break;
    }
    return compare_reading_lines(first.c_str(), second.c_str());
}

// The weights that a shown key stands for: each character the weight of
// its rank; ^X a control character, \xNN a byte, UTF-8 its bytes.
inline std::vector<int> weights_shown(const std::string& shown) {
    std::vector<int> weights;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        auto c = static_cast<unsigned char>(shown[i]);
        if (c == '^' && i + 1 < shown.size()) {
            c = static_cast<unsigned char>(shown[++i]) ^ 0x40;
        } else if (c == '\\' && shown.compare(i, 2, "\\x") == 0) {
            c = static_cast<unsigned char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
            i += 3;
        }
        weights.push_back(collation_rank(c));
    }
    return weights;
}

// The weights of the line without -d, without the zero weights of its end.
inline std::vector<int> definition_weights(const std::string& line, line_weighing weighing) {
    std::vector<int> weights =
        model_weights(weighing == line_weighing::utf8 ? utf8_sort_form(line) : line);
    while (!weights.empty() && weights.back() == 0) weights.pop_back();
    return weights;
}

#endif
