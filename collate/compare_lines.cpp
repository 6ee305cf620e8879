#include "collate/collate.h"

#include <array>
#include <cstring>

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

namespace {

const unsigned char* skip_weightless(const unsigned char* position) {
    while (collation_detail::weightless_table[*position]) ++position;
    return position;
}

char weight_byte(int weight) {
    return static_cast<char>(weight + zero_weight);
}

}  // namespace

// The weight byte of each character that simply weighs its own rank; -1 for
// the weightless ones, the double quote and the NUL.
constexpr std::array<short, 256> make_plain_weight_table() {
    std::array<short, 256> plain{};
    for (int byte = 0; byte < 256; ++byte) {
        bool special = collation_detail::weightless_table[byte] || byte == '"' || byte == 0;
        plain[byte] = special ? -1 : static_cast<short>(collation_detail::rank_table[byte] + 128);
    }
    return plain;
}

constexpr std::array<short, 256> plain_weight_table = make_plain_weight_table();

// The weights come straight from the characters here, without the look-ahead
// of compare_lines, since this runs on every line of the input.
std::size_t write_weights(const char* line, char* weights, std::size_t limit) {
    const auto* position = reinterpret_cast<const unsigned char*>(line);
    char* next = weights;
    char* const full = weights + limit + 1;
    auto written = [&] { return static_cast<std::size_t>(next - weights); };
    for (;;) {
        int plain = plain_weight_table[*position];
        if (plain >= 0) {
            *next++ = static_cast<char>(plain);
            ++position;
            if (next >= full) return written();
            continue;
        }
        position = skip_weightless(position);
        unsigned char character = *position++;
        if (character != '"') {
            *next++ = weight_byte(collation_detail::rank_table[character]);
            if (character == '\0' || next >= full) return written();
            continue;
        }
        // «"X» weighs as X and e (s and s for «"s»).  A double quote right
        // after a double quote is no umlaut mark: it weighs as e, and so does
        // the character after it.
        char* quote = next++;
        position = skip_weightless(position);
        unsigned char marked = *position++;
        *quote = weight_byte(collation_detail::rank_table[marked]);
        for (;;) {
            *next++ = weight_byte(marked == 's' ? rank_of_small_s : rank_of_small_e);
            if (marked == '\0' || next >= full) return written();
            if (marked != '"') break;
            position = skip_weightless(position);
            marked = *position++;
        }
    }
}

std::size_t append_weights(std::string& weights, const char* line) {
    std::size_t first = weights.size();
    std::size_t length = std::strlen(line);
    weights.resize(first + length + 2);
    std::size_t count = write_weights(line, weights.data() + first, length + 1);
    // Behind the line's end every weight is 0, so trailing zeros carry nothing.
    while (count > 0 && static_cast<unsigned char>(weights[first + count - 1]) == zero_weight)
        --count;
    weights.resize(first + count);
    return count;
}

std::string weigh_line(const char* line) {
    std::string weights;
    append_weights(weights, line);
    return weights;
}

int compare_weights(std::string_view first, std::string_view second) {
    std::size_t common = first.size() < second.size() ? first.size() : second.size();
    int order = std::memcmp(first.data(), second.data(), common);
    if (order != 0) return order < 0 ? -1 : 1;
    if (first.size() == second.size()) return 0;
    // The shorter one goes on with zero weights; the longer one's first
    // non-zero weight behind the common part decides.
    std::string_view longer = first.size() > second.size() ? first : second;
    int sign_for_first = first.size() > second.size() ? 1 : -1;
    for (std::size_t i = common; i < longer.size(); ++i) {
        auto weight = static_cast<unsigned char>(longer[i]);
        if (weight != zero_weight) return weight > zero_weight ? sign_for_first : -sign_for_first;
    }
    return 0;
}
