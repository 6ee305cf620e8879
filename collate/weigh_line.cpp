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

// The byte of a weight; 128 is the weight 0 that a shorter string continues
// with.
constexpr unsigned char zero_weight = 128;

char weight_byte(int weight) {
    return static_cast<char>(weight + zero_weight);
}

const unsigned char* skip_weightless(const unsigned char* position) {
    while (collation_detail::weightless_table[*position]) ++position;
    return position;
}

// The weight byte of each character that simply weighs its own rank; -1 for
// the weightless ones, the double quote and the NUL.
constexpr std::array<short, 256> make_plain_weight_table() {
    std::array<short, 256> plain{};
    for (int byte = 0; byte < 256; ++byte) {
        bool special = collation_detail::weightless_table[byte] || byte == '"' || byte == 0;
        plain[byte] = special ? -1 : static_cast<short>(rank_table[byte] + zero_weight);
    }
    return plain;
}

constexpr std::array<short, 256> plain_weight_table = make_plain_weight_table();

}  // namespace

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
            *next++ = weight_byte(rank_table[character]);
            if (character == '\0' || next >= full) return written();
            continue;
        }
        // «"X» weighs as X and e (s and s for «"s»).  A double quote right
        // after a double quote is no umlaut mark: it weighs as e, and so does
        // the character after it.
        char* quote = next++;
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
