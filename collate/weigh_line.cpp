#include "collate/collate.h"

#include <array>
#include <cstring>

#include "collate/collation_tables.h"

// Weight strings: what compare_lines compares, written out once per line so
// that the sort can compare lines with memcmp.

namespace {

using collation_detail::rank_of_small_e;
using collation_detail::rank_of_small_s;
using collation_detail::rank_table;
using collation_detail::zero_weight;

char weight_byte(int weight) {
    return static_cast<char>(weight + zero_weight);
}

const unsigned char* skip_weightless(const unsigned char* position) {
    while (collation_detail::weightless_table[*position]) ++position;
    return position;
}

// What the weighing needs of each character: its weight byte, whether it
// takes a place at all, and whether it is the double quote or the NUL.
struct character_weight {
    unsigned char weight;
    unsigned char weighted;
    bool special;
};

constexpr std::array<character_weight, 256> make_character_weights() {
    std::array<character_weight, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte].weight = static_cast<unsigned char>(rank_table[byte] + zero_weight);
        table[byte].weighted = collation_detail::weightless_table[byte] ? 0 : 1;
        table[byte].special = byte == '"' || byte == 0;
    }
    return table;
}

constexpr std::array<character_weight, 256> character_weights = make_character_weights();

}  // namespace

// The weights come straight from the characters here, without the look-ahead
// of compare_lines, since this runs on every line of the input.
std::size_t write_weights(const char* line, char* weights, std::size_t limit) {
    const auto* position = reinterpret_cast<const unsigned char*>(line);
    char* next = weights;
    char* const full = weights + limit + 1;
    auto written = [&] { return static_cast<std::size_t>(next - weights); };
    for (;;) {
        // Every character writes its weight; only a weighted one moves on,
        // so weightless markup costs no branch.
        unsigned char character = *position++;
        const character_weight& weight = character_weights[character];
        *next = static_cast<char>(weight.weight);
        next += weight.weighted;
        if (weight.special) {
            if (character == '\0') return written();
            // «"X» weighs as X and e (s and s for «"s»).  A double quote right
            // after a double quote is no umlaut mark: it weighs as e, and so
            // does the character after it.
            char* quote = next - 1;
            position = skip_weightless(position);
            unsigned char marked = *position++;
            *quote = weight_byte(rank_table[marked]);
            for (;;) {
                *next++ = weight_byte(marked == 's' ? rank_of_small_s : rank_of_small_e);
                if (marked == '\0' || next >= full) return written();
                if (marked != '"') break;
                position = skip_weightless(position);
                marked = *position++;
            }
        }
        if (next >= full) return written();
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
