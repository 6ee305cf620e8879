// SPDX-License-Identifier: MIT
// Internal to collate: under -d, where a member's key parts from a lead's,
// both read on from cursors at which their keys agree.  Text that the two
// share byte for byte from element starts in the same state is passed over
// by comparing bytes; only around the bytes where they differ (markup put
// in, a letter's case, another notation) are elements read and their keys
// compared.  So the work is about the length they agree for.
#ifndef KALMUNEX_COLLATE_READING_AGAINST_LEAD_H
#define KALMUNEX_COLLATE_READING_AGAINST_LEAD_H

#include <string_view>

#include "reading_order.h"
#include "weights.h"

namespace collation_detail {

// How the member's key goes on against the lead's.
struct against_lead {
    int side;  // below the lead -1, the same key 0, above 1
    // Where the keys part, as cursors: the lead's names the key byte (the
    // same for every member that parts there); neither is set for the same
    // key.
    weighing_cursor lead_cursor;
    weighing_cursor cursor;
    bool ended;              // the member's key ends there
    unsigned char own_byte;  // the member's key byte there; 0 where it ends
};

// Compares the member's key from `cursor` on with the lead's from
// `lead_cursor` on; both stand at the same key byte.  `lead_element`: the
// lead's element there as read_element reads it, where the lead's cursor
// stands within it, read once for all the members; else null.
against_lead compare_with_lead(std::string_view lead, weighing_cursor lead_cursor,
                               std::string_view text, weighing_cursor cursor,
                               const reading_element* lead_element);

}  // namespace collation_detail

#endif
