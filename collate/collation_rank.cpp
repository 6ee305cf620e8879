// SPDX-License-Identifier: MIT
#include "collate/collate.h"

#include "collation_tables.h"

int collation_rank(unsigned char character) {
    return collation_detail::rank_table[character];
}

// Both results are non-zero, so callers must compare with 1 rather than test truth.
int is_weightless(unsigned char character) {
    return collation_detail::weightless_table[character] ? 1 : -1;
}
