// SPDX-License-Identifier: MIT
#include "german_order.h"

#include "collation_tables.h"

namespace {

// One line's side of the comparison: it reads one weighted character ahead of
// the weight it yields, since a double quote takes the weight of the character
// after it.
struct weight_reader {
    const unsigned char* position;
    int two_back = 1;
    int previous = 1;
    int current = 1;
};

void read_next_weighted(weight_reader& reader) {
    while (collation_detail::weightless_table[*reader.position]) ++reader.position;
    reader.two_back = reader.previous;
    reader.previous = reader.current;
    reader.current = collation_detail::rank_table[*reader.position];
    // A line that has reached its NUL yields it again on every later turn.
    if (*reader.position != '\0') ++reader.position;
}

// «"X» weighs as «Xe», and «"s» as «ss».
int weight_of_previous(const weight_reader& reader) {
    int weight = reader.previous;
    if (reader.previous == collation_detail::rank_of_double_quote) weight = reader.current;
    if (reader.two_back == collation_detail::rank_of_double_quote &&
        reader.previous != collation_detail::rank_of_small_s)
        weight = collation_detail::rank_of_small_e;
    return weight;
}

weight_reader start_reading(const char* line) {
    return weight_reader{reinterpret_cast<const unsigned char*>(line)};
}

}  // namespace

int compare_lines(const char* first, const char* second) {
    weight_reader a = start_reading(first);
    weight_reader b = start_reading(second);
    for (;;) {
        read_next_weighted(a);
        read_next_weighted(b);
        int weight_a = weight_of_previous(a);
        int weight_b = weight_of_previous(b);
        if (weight_a != weight_b) return weight_a < weight_b ? -1 : 1;
        if (a.previous == 0 && b.previous == 0) return 0;
    }
}
