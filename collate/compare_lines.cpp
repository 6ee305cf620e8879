#include <cstring>

#include "collate/collate.h"
#include "collate/collation_tables.h"

namespace {

constexpr int rank_of_double_quote = 34;  // collation_rank('"')
constexpr int rank_of_small_e = 73;       // collation_rank('e')
constexpr int rank_of_small_s = 101;      // collation_rank('s')

// One line's side of the comparison: it reads one weighted character ahead of
// the weight it yields, since a double quote takes the weight of the character
// after it.
struct weight_reader {
    const unsigned char* position;
    int two_back = 1;
    int previous = 1;
    int current = 1;
};

inline void read_next_weighted(weight_reader& reader) {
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
    if (reader.previous == rank_of_double_quote) weight = reader.current;
    if (reader.two_back == rank_of_double_quote && reader.previous != rank_of_small_s)
        weight = rank_of_small_e;
    return weight;
}

weight_reader start_reading(const char* line) {
    return weight_reader{reinterpret_cast<const unsigned char*>(line)};
}

// The padding a shorter weight string continues with: the weight 0.
constexpr unsigned char zero_weight = 128;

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

std::string weigh_line(const char* line) {
    // One weight for each weighted character and one for the end.
    std::string weights(std::strlen(line) + 1, '\0');
    char* next = weights.data();
    weight_reader reader = start_reading(line);
    read_next_weighted(reader);  // the first turn only primes the look-ahead
    do {
        read_next_weighted(reader);
        *next++ = static_cast<char>(weight_of_previous(reader) + zero_weight);
    } while (reader.previous != 0);
    // Behind the line's end every weight is 0, so trailing zeros carry nothing.
    while (next != weights.data() && static_cast<unsigned char>(next[-1]) == zero_weight) --next;
    weights.resize(static_cast<std::size_t>(next - weights.data()));
    return weights;
}

int compare_weights(const std::string& first, const std::string& second) {
    std::size_t common = first.size() < second.size() ? first.size() : second.size();
    int order = std::memcmp(first.data(), second.data(), common);
    if (order != 0) return order < 0 ? -1 : 1;
    if (first.size() == second.size()) return 0;
    // The shorter one goes on with zero weights; the longer one's first
    // non-zero weight behind the common part decides.
    const std::string& longer = first.size() > second.size() ? first : second;
    int sign_for_first = first.size() > second.size() ? 1 : -1;
    for (std::size_t i = common; i < longer.size(); ++i) {
        auto weight = static_cast<unsigned char>(longer[i]);
        if (weight != zero_weight) return weight > zero_weight ? sign_for_first : -sign_for_first;
    }
    return 0;
}
