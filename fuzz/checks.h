// SPDX-License-Identifier: MIT
// The fuzz targets' checks, and what they require of a comparison: that it
// is an order.
#ifndef KALMUNEX_FUZZ_CHECKS_H
#define KALMUNEX_FUZZ_CHECKS_H

#include <cstdlib>
#include <string>

#include "german_order.h"

// A failed check ends the run, as libFuzzer's finding.
inline void require(bool holds) {
    if (!holds) std::abort();
}

// Requires `compare` to order the three lines as an order does: each line
// equal to itself, a pair the other way round the other way, and "before or
// equal" and "equal" carried from a over b to c.  Returns how a and b
// compare.
inline int require_order(line_comparison compare, const std::string& a, const std::string& b,
                         const std::string& c) {
    int ab = compare(a.c_str(), b.c_str());
    int bc = compare(b.c_str(), c.c_str());
    int ac = compare(a.c_str(), c.c_str());
    require(compare(a.c_str(), a.c_str()) == 0);
    require(compare(b.c_str(), a.c_str()) == -ab);
    if (ab <= 0 && bc <= 0) require(ac <= 0);
    if (ab == 0 && bc == 0) require(ac == 0);
    return ab;
}

#endif
