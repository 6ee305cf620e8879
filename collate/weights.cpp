// SPDX-License-Identifier: MIT
#include "weights.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "byte_blocks.h"
#include "collation_tables.h"
#include "reading_order.h"
#include "utf8_sort_form.h"

namespace collation_detail {
namespace {

unsigned char weight_byte(int weight) {
    return static_cast<unsigned char>(weight + zero_weight_byte);
}

// What follows a line in memory, a NUL or a newline (no line holds either),
// read as the NUL.
unsigned char as_line_end(unsigned char character) {
    return character == '\n' ? '\0' : character;
}

const unsigned char* skip_weightless(const unsigned char* position) {
    while (weightless_table[*position]) ++position;
    return position;
}

// What the weighing needs of each byte: its weight byte, whether it takes a
// place at all, and whether it is the double quote or the end of the line.
struct byte_weighing {
    unsigned char weight_byte;
    unsigned char weighted;
    bool special;
};

constexpr std::array<byte_weighing, 256> make_byte_weighings() {
    std::array<byte_weighing, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const int weighed_as = byte == '\n' ? 0 : byte;  // the end of the line
        table[byte].weight_byte =
            static_cast<unsigned char>(rank_table[weighed_as] + zero_weight_byte);
        table[byte].weighted = weightless_table[byte] ? 0 : 1;
        table[byte].special = byte == '"' || weighed_as == 0;
    }
    return table;
}

constexpr std::array<byte_weighing, 256> byte_weighings = make_byte_weighings();

// A line's bytes, one at a time, up to the end that follows it, which it
// gives as a NUL again on every later read.
struct weighed_bytes {
    const unsigned char* position;

    unsigned char next_weighted() {
        const unsigned char* start = position;
        position = skip_weightless(position);
        unsigned char character = as_line_end(*position);
        if (character != '\0') ++position;
        count_weighing(static_cast<std::size_t>(position - start) + 1);
        return character;
    }
};

// How many of the eight bytes come before the first double quote in them.
std::size_t plain_bytes_in_block(std::uint64_t block) {
    const std::uint64_t quotes = bytes_that_are(block, '"');
    if (quotes == 0) return 8;
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(quotes)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(quotes)) / 8;
}

}  // namespace

// compare_lines (the definition, in tests/reference/) reads one weighted
// character ahead to weigh a double quote; here the double quote's place is
// filled in when the character after it has been found, so every other
// character is weighed from its own byte alone.
std::size_t write_weights(std::string_view line, unsigned char* weights, std::size_t limit,
                          std::size_t* read) {
    const auto* position = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const line_end = position + line.size();
    assert(as_line_end(*line_end) == '\0');
    unsigned char* next = weights;
    unsigned char* const full = weights + limit + 1;
    auto written = [&] {
        auto bytes = static_cast<std::size_t>(position -
                                              reinterpret_cast<const unsigned char*>(line.data()));
        count_weighing(bytes);
        if (read != nullptr) *read = bytes;
        return static_cast<std::size_t>(next - weights);
    };
    for (;;) {
        // Eight bytes at a time while more weights are wanted; a block with
        // a double quote up to the quote, which is weighed below.  Behind
        // eight weightless bytes, a run of the last of them, as of braces,
        // is passed eight bytes at a time.
        while (line_end - position >= 8 && next < full) {
            const std::size_t plain = plain_bytes_in_block(load_block(position));
            const unsigned char* const block_weights = next;
            for (std::size_t i = 0; i < plain; ++i) {
                const byte_weighing& weighing = byte_weighings[position[i]];
                *next = weighing.weight_byte;
                next += weighing.weighted;
            }
            position += plain;
            if (plain < 8) break;
            if (next == block_weights) {
                const std::uint64_t run = 0x0101010101010101u * position[-1];
                while (line_end - position >= 8 && load_block(position) == run) position += 8;
            }
        }
        if (next >= full) return written();
        // Every byte writes its weight byte; only a weighted one moves on, so
        // weightless markup costs no branch.
        unsigned char character = *position++;
        const byte_weighing& weighing = byte_weighings[character];
        *next = weighing.weight_byte;
        next += weighing.weighted;
        if (weighing.special) {
            if (character != '"') return written();  // the end of the line
            // «"X» weighs as X and e (s and s for «"s»).  A double quote right
            // after a double quote is no umlaut mark: it weighs as e, and so
            // does the character after it.
            unsigned char* quote = next - 1;
            position = skip_weightless(position);
            unsigned char marked = as_line_end(*position++);
            *quote = weight_byte(rank_table[marked]);
            for (;;) {
                *next++ = weight_byte(marked == 's' ? rank_of_small_s : rank_of_small_e);
                if (marked == '\0' || next >= full) return written();
                if (marked != '"') break;
                position = skip_weightless(position);
                marked = as_line_end(*position++);
            }
        }
        if (next >= full) return written();
    }
}

// The weights of compare_lines, one weighted character at a time: a
// character after a double quote weighs as e (but for s), a double quote as
// the character after it, any other character as itself.  All a weight needs
// of what went before is whether that was a double quote, which the cursor
// keeps; the look-ahead of a double quote is read again from the cursor.
template <typename Characters>
bool write_weights_on(Characters& characters, bool& after_quote, unsigned char* weights,
                      std::size_t count) {
    bool ended = false;
    std::size_t written = 0;
    while (written < count && !ended) {
        unsigned char character = characters.next_weighted();
        int weight = rank_table[character];
        if (after_quote && character != 's') {
            weight = rank_of_small_e;
        } else if (character == '"') {
            Characters ahead = characters;
            weight = rank_table[ahead.next_weighted()];
        }
        after_quote = character == '"';
        ended = character == '\0' && !after_quote;
        weights[written++] = weight_byte(weight);
    }
    std::memset(weights + written, zero_weight_byte, count - written);
    return ended;
}

// Plain text weighed from a fresh start, eight bytes at a time.  Every
// weighted byte gives one weight, so the weights written beyond `count` are
// those of the last weighted bytes read, and the cursor goes back over them.
bool write_plain_weights_from(std::string_view line, weighing_cursor& cursor,
                              unsigned char* weights, std::size_t count) {
    constexpr std::size_t most = 64;
    assert(count <= most && !cursor.after_quote);
    unsigned char written[most + weights_room_behind];
    std::size_t read = 0;
    std::string_view rest = line.substr(cursor.position);
    std::size_t weighed = write_weights(rest, written, count, &read);
    if (weighed <= count) {
        std::memcpy(weights, written, weighed);
        std::memset(weights + weighed, zero_weight_byte, count - weighed);
        cursor = {.position = line.size()};
        return true;
    }
    std::memcpy(weights, written, count);
    std::size_t behind = read;  // behind the last weight kept
    for (std::size_t beyond = weighed - count; beyond > 0; --behind)
        if (!weightless_table[static_cast<unsigned char>(line[cursor.position + behind - 1])])
            --beyond;
    std::size_t last = behind;  // the byte of the last weight kept
    while (weightless_table[static_cast<unsigned char>(rest[last - 1])]) --last;
    cursor = {.position = cursor.position + behind, .after_quote = rest[last - 1] == '"'};
    return false;
}

bool write_weights_from(std::string_view line, line_weighing weighing, weighing_cursor& cursor,
                        unsigned char* weights, std::size_t count) {
    if (weighing == line_weighing::utf8)
        return write_utf8_weights_from(line, cursor, weights, count);
    bool after_quote = cursor.after_quote;
    if (!after_quote) return write_plain_weights_from(line, cursor, weights, count);
    weighed_bytes bytes{reinterpret_cast<const unsigned char*>(line.data() + cursor.position)};
    bool ended = write_weights_on(bytes, after_quote, weights, count);
    cursor = {.position = static_cast<std::size_t>(
                  bytes.position - reinterpret_cast<const unsigned char*>(line.data())),
              .after_quote = after_quote};
    return ended;
}

bool write_reading_key_from(std::string_view line, weighing_cursor& cursor, unsigned char* key,
                            std::size_t count) {
    const auto* text = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t written = 0;
    for (;;) {
        if (cursor.taken == 0) {
            // A letter, an umlaut, a two-byte character from 128 up, or a
            // blank between two such, is read here without the whole reading
            // of an element: most of a line is that.
            std::size_t position = cursor.position;
            while (written < count && position < line.size()) {
                unsigned char c = text[position];
                if (is_ascii_letter(c)) {
                    std::size_t from = position;
                    std::size_t end = std::min(line.size(), position + (count - written));
                    while (position < end && is_ascii_letter(text[position]))
                        key[written++] = letter_keys[text[position++]];
                    cursor.weighed_before |= position > from;
                    continue;
                }
                // A sign, as between the words of a title or in a row of dots.
                if (const unsigned char sign = plain_sign_keys[c]; sign != 0) {
                    assert(read_alike({1, {sign}, true, position + 1, position + 1}, line, position,
                                      cursor.weighed_before));
                    key[written++] = sign;
                    cursor.weighed_before = true;
                    ++position;
                    continue;
                }
                // An umlaut, \"u or babel's "u, gives two letters; «"s» ss.
                std::size_t mark =
                    c == '"'                                                               ? 1
                    : c == '\\' && position + 1 < line.size() && text[position + 1] == '"' ? 2
                                                                                           : 0;
                if (mark > 0 && position + mark < line.size() && count - written >= 2) {
                    unsigned char marked = text[position + mark];
                    bool umlaut = takes_umlaut(marked);
                    if (umlaut || (mark == 1 && marked == 's')) {
                        key[written++] = letter_keys[marked];
                        key[written++] = letter_keys[umlaut ? 'e' : 's'];
                        cursor.weighed_before = true;
                        position += mark + 1;
                        continue;
                    }
                }
                // A two-byte character from 128 up (reading_order.h).
                common_element upper;
                if (c >= 0x80) {
                    if (!read_upper_element(line, position, upper) || upper.size > count - written)
                        break;
                    assert(read_alike(upper, line, position, cursor.weighed_before));
                    for (unsigned char i = 0; i < upper.size; ++i) key[written++] = upper.codes[i];
                    cursor.weighed_before = true;
                    position = upper.end;
                    continue;
                }
                // A run of braces before a weighed piece, as between the
                // fields: nothing before the first character, else a field
                // break for each brace that opens behind one that closes.
                if ((c == '{' || c == '}') && position + 1 < line.size() &&
                    (text[position + 1] == '{' || text[position + 1] == '}')) {
                    std::size_t end = position;
                    std::size_t fields = 0;
                    bool closed = false;
                    // Eight braces at a time, for authors deep in braces.
                    while (end + 8 <= line.size()) {
                        const std::uint64_t block = load_block(text + end);
                        if (block == 0x7B7B7B7B7B7B7B7Bu) {  // eight that open
                            if (closed) ++fields;
                            closed = false;
                            end += 8;
                            continue;
                        }
                        const std::uint64_t opens = bytes_that_are(block, '{');
                        const std::uint64_t closes = bytes_that_are(block, '}');
                        if ((opens | closes) != top_bits) break;
                        const std::uint64_t seams = opens & marks_moved_to_next_bytes(closes);
                        if (seams != 0) fields += static_cast<std::size_t>(std::popcount(seams));
                        if (closed && text[end] == '{') ++fields;
                        closed = text[end + 7] == '}';
                        end += 8;
                    }
                    for (; end < line.size() && (text[end] == '{' || text[end] == '}'); ++end) {
                        if (text[end] == '{' && closed) ++fields;
                        closed = text[end] == '}';
                    }
                    if (!read_weighed_piece(line, end, upper)) break;
                    if (cursor.weighed_before) {
                        if (fields > count - written) break;
                        for (std::size_t i = 0; i < fields; ++i) key[written++] = field_break_key;
                    }
                    position = end;
                    continue;
                }
                // A run of one blank, hyphen, tie or brace, or a control
                // space, before a letter or such a character: a word break
                // or nothing.
                std::size_t run = c == '\\' && position + 1 < line.size() &&
                                          (text[position + 1] == ' ' || text[position + 1] == ',')
                                      ? 2
                                      : 1;
                bool blank = run == 2 || c == ' ' || c == '-' || c == '~';
                if ((!blank && c != '{' && c != '}') || position + run >= line.size() ||
                    (!is_ascii_letter(text[position + run]) &&
                     !read_upper_element(line, position + run, upper)))
                    break;
                if (blank && cursor.weighed_before) key[written++] = word_break_key;
                position += run;
            }
            count_weighing(position - cursor.position);
            cursor.position = position;
            // Not known to have ended: the next weighing finds out.
            if (written == count) return false;
        }
        reading_element element = read_element(line, cursor.position, cursor.weighed_before);
        std::size_t size = element.key_size();
        if (size == 0) break;  // the end
        while (cursor.taken < size && written < count)
            key[written++] = element.key_byte(line, cursor.taken++);
        if (cursor.taken < size) return false;
        count_weighing(element.end - cursor.position);
        cursor.weighed_before |= element.weighed;
        cursor.position = element.end;
        cursor.taken = 0;
        if (written == count) return false;
    }
    std::memset(key + written, 0, count - written);
    cursor.position = line.size();
    return true;
}

}  // namespace collation_detail
