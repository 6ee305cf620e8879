#include "weights.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "collation_tables.h"

namespace collation_detail {
namespace {

unsigned char weight_byte(int weight) {
    return static_cast<unsigned char>(weight + zero_weight_byte);
}

const unsigned char* skip_weightless(const unsigned char* position) {
    while (weightless_table[*position]) ++position;
    return position;
}

// What the weighing needs of each byte: its weight byte, whether it takes a
// place at all, and whether it is the double quote or the NUL.
struct byte_weighing {
    unsigned char weight_byte;
    unsigned char weighted;
    bool special;
};

constexpr std::array<byte_weighing, 256> make_byte_weighings() {
    std::array<byte_weighing, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte].weight_byte = static_cast<unsigned char>(rank_table[byte] + zero_weight_byte);
        table[byte].weighted = weightless_table[byte] ? 0 : 1;
        table[byte].special = byte == '"' || byte == 0;
    }
    return table;
}

constexpr std::array<byte_weighing, 256> byte_weighings = make_byte_weighings();

// Whether any of the eight bytes in `block` is a double quote.
bool holds_double_quote(std::uint64_t block) {
    std::uint64_t quotes = block ^ 0x2222222222222222u;
    return ((quotes - 0x0101010101010101u) & ~quotes & 0x8080808080808080u) != 0;
}

}  // namespace

// compare_lines reads one weighted character ahead to weigh a double quote;
// here the double quote's place is filled in when the character after it has
// been found, so every other character is weighed from its own byte alone.
std::size_t write_weights(std::string_view line, unsigned char* weights, std::size_t limit) {
    const auto* position = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const line_end = position + line.size();
    unsigned char* next = weights;
    unsigned char* const full = weights + limit + 1;
    auto written = [&] { return static_cast<std::size_t>(next - weights); };
    for (;;) {
        // Eight bytes at a time while they hold no double quote and fit.
        for (std::uint64_t block; line_end - position >= 8 && full - next > 8; position += 8) {
            std::memcpy(&block, position, 8);
            if (holds_double_quote(block)) break;
            for (int i = 0; i < 8; ++i) {
                const byte_weighing& weighing = byte_weighings[position[i]];
                *next = weighing.weight_byte;
                next += weighing.weighted;
            }
        }
        // Every byte writes its weight byte; only a weighted one moves on, so
        // weightless markup costs no branch.
        unsigned char character = *position++;
        const byte_weighing& weighing = byte_weighings[character];
        *next = weighing.weight_byte;
        next += weighing.weighted;
        if (weighing.special) {
            if (character == '\0') return written();
            // «"X» weighs as X and e (s and s for «"s»).  A double quote right
            // after a double quote is no umlaut mark: it weighs as e, and so
            // does the character after it.
            unsigned char* quote = next - 1;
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

std::size_t append_weights(std::string& weights, std::string_view line) {
    std::size_t first = weights.size();
    weights.resize(first + line.size() + 2);
    std::size_t count = write_weights(
        line, reinterpret_cast<unsigned char*>(weights.data() + first), line.size() + 1);
    // Behind the line's end every weight is 0, so trailing zeros carry nothing.
    while (count > 0 && static_cast<unsigned char>(weights[first + count - 1]) == zero_weight_byte)
        --count;
    weights.resize(first + count);
    return count;
}

int compare_weight_strings(std::string_view first, std::string_view second) {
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
        if (weight != zero_weight_byte)
            return weight > zero_weight_byte ? sign_for_first : -sign_for_first;
    }
    return 0;
}

}  // namespace collation_detail
