// SPDX-License-Identifier: MIT
#include "utf8_sort_form.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "byte_blocks.h"
#include "collation_tables.h"
#include "utf8_transliterations.h"
#include "weights.h"

namespace collation_detail {
namespace {

struct decoded {
    char32_t code_point;
    std::size_t length;  // 0: no well-formed sequence starts here
};

bool in(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The well-formed UTF-8 sequences: shortest form, no surrogates, nothing
// above U+10FFFF.
decoded decode(std::string_view text) {
    auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    char32_t code_point = 0;
    if (in(lead, 0xC2, 0xDF)) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (in(lead, 0xE0, 0xEF)) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (in(lead, 0xF0, 0xF4)) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return {0, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char continuation = byte(i);
        bool fits =
            i == 1 ? in(continuation, second_low, second_high) : in(continuation, 0x80, 0xBF);
        if (!fits) return {0, 0};
        code_point = code_point << 6 | (continuation & 0x3F);
    }
    return {code_point, length};
}

const utf8_transliteration* search_transliteration(char32_t code_point) {
    const utf8_transliteration* end = utf8_transliterations + utf8_transliteration_count;
    const utf8_transliteration* found =
        std::lower_bound(utf8_transliterations, end, code_point,
                         [](const utf8_transliteration& entry, char32_t wanted) {
                             return entry.code_point < wanted;
                         });
    return found != end && found->code_point == code_point ? found : nullptr;
}

// The code points of two-byte sequences, where nearly all letters are, are
// looked up in a table of their own.
constexpr char32_t two_byte_end = 0x800;

struct two_byte_table {
    std::array<const utf8_transliteration*, two_byte_end> entries{};

    two_byte_table() {
        for (std::size_t i = 0; i < utf8_transliteration_count; ++i) {
            const utf8_transliteration& entry = utf8_transliterations[i];
            if (entry.code_point < two_byte_end) entries[entry.code_point] = &entry;
        }
    }
};

// Made when the program starts, from the generated table, which is
// initialised before anything runs.
const two_byte_table two_bytes;

const utf8_transliteration* find_transliteration(char32_t code_point) {
    if (code_point < two_byte_end) return two_bytes.entries[code_point];
    return search_transliteration(code_point);
}

constexpr char32_t combining_diaeresis = 0x0308;

}  // namespace

utf8_character utf8_character_at(std::string_view line, std::size_t position) {
    decoded sequence = decode(line.substr(position));
    return {sequence.code_point, sequence.length};
}

bool looks_back(std::string_view text) {
    return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xCC &&
           static_cast<unsigned char>(text[1]) == 0x88;
}

namespace {

// The form of a character from 128 up; written out here so that the loop of
// write_utf8_sort_form has it inline.
inline character_form upper_form_at(std::string_view line, std::size_t position) {
    auto lead = static_cast<unsigned char>(line[position]);
    character_form form{};
    // Two-byte sequences, where nearly all letters are, without the general
    // decoding.
    decoded sequence{0, 0};
    if (lead >= 0xC2 && lead <= 0xDF && position + 1 < line.size() &&
        (static_cast<unsigned char>(line[position + 1]) & 0xC0) == 0x80) {
        sequence = {static_cast<char32_t>((lead & 0x1F) << 6 | (line[position + 1] & 0x3F)), 2};
    } else {
        sequence = decode(line.substr(position));
    }
    const utf8_transliteration* transliteration =
        sequence.length > 0 ? find_transliteration(sequence.code_point) : nullptr;
    if (transliteration == nullptr) {
        // Not well-formed, or not a letter that has a transliteration: the
        // bytes stay, as they weigh without -u.
        auto kept = static_cast<unsigned char>(sequence.length > 0 ? sequence.length : 1);
        form.length = kept;
        form.size = kept;
        std::memcpy(form.text, line.data() + position, kept);
        return form;
    }
    form.length = static_cast<unsigned char>(sequence.length);
    // A decomposed umlaut: a o u A O U and the combining diaeresis.
    if (sequence.code_point == combining_diaeresis && position > 0 &&
        takes_umlaut(static_cast<unsigned char>(line[position - 1]))) {
        form.size = 1;
        form.text[0] = 'e';
        return form;
    }
    for (const char* text = transliteration->text; *text != '\0'; ++text)
        form.text[form.size++] = *text;
    return form;
}

}  // namespace

character_form sort_form_at(std::string_view line, std::size_t position) {
    if (static_cast<unsigned char>(line[position]) < 0x80) return {1, 1, {line[position]}};
    return upper_form_at(line, position);
}

std::size_t write_utf8_sort_form(std::string_view line, char* form) {
    char* next = form;
    for (std::size_t i = 0; i < line.size();) {
        // ASCII eight bytes at a time; the form never runs ahead of the line,
        // so the eight always fit.
        for (; i + 8 <= line.size(); i += 8, next += 8) {
            std::uint64_t block = load_block(line.data() + i);
            if (has_upper_byte(block)) break;
            std::memcpy(next, &block, 8);
        }
        if (i == line.size()) break;
        if (static_cast<unsigned char>(line[i]) < 0x80) {
            *next++ = line[i++];
            continue;
        }
        character_form character = upper_form_at(line, i);
        // No form is longer than the bytes it comes from.
        assert(character.size <= character.length);
        std::memcpy(next, character.text, character.size);
        next += character.size;
        i += character.length;
    }
    *next = '\0';
    return static_cast<std::size_t>(next - form);
}

namespace {

unsigned char weight_byte(int weight) {
    return static_cast<unsigned char>(weight + zero_weight_byte);
}

// The sort forms of the well-formed two-byte sequences, where nearly all
// letters are, by their lead byte (0xC2 to 0xDF) and continuation byte, as
// upper_form_at gives them; for the combining diaeresis, whose form depends
// on the byte before it, upper_form_at is asked each time.  A form's
// characters are letters or bytes from 128 up, none weightless and no
// double quote: each gives its own weight, but after a double quote.
struct two_byte_form {
    unsigned char size;
    char text[2];
    bool looks_back;
    unsigned char weights[2];  // of the characters, not after a double quote
};

constexpr unsigned char first_two_byte_lead = 0xC2;
constexpr unsigned char last_two_byte_lead = 0xDF;

struct two_byte_form_table {
    std::array<two_byte_form, (last_two_byte_lead - first_two_byte_lead + 1) * 64> forms{};

    two_byte_form_table() {
        for (std::size_t i = 0; i < forms.size(); ++i) {
            const char bytes[2] = {static_cast<char>(first_two_byte_lead + i / 64),
                                   static_cast<char>(0x80 + i % 64)};
            const std::string_view sequence{bytes, 2};
            const character_form form = upper_form_at(sequence, 0);
            assert(form.length == 2 && form.size <= 2);
            forms[i].size = form.size;
            std::memcpy(forms[i].text, form.text, form.size);
            forms[i].looks_back = looks_back(sequence);
            for (std::size_t k = 0; k < form.size; ++k) {
                const auto character = static_cast<unsigned char>(form.text[k]);
                assert(!weightless_table[character] && character != '"');
                forms[i].weights[k] = weight_byte(rank_table[character]);
            }
        }
    }

    // The form of the two bytes at `bytes`, or null where they are no
    // well-formed sequence or the form looks back.
    const two_byte_form* find(const unsigned char* bytes) const {
        if (bytes[0] < first_two_byte_lead || bytes[0] > last_two_byte_lead ||
            (bytes[1] & 0xC0) != 0x80)
            return nullptr;
        const two_byte_form& form =
            forms[(bytes[0] - first_two_byte_lead) * 64 + (bytes[1] & 0x3F)];
        return form.looks_back ? nullptr : &form;
    }
};

// Made when the program starts, after the table that upper_form_at reads.
const two_byte_form_table two_byte_forms;

// What the weighing needs of a byte below 128 that is no double quote: its
// weight byte, and whether it takes a place at all.
struct plain_weighing {
    unsigned char weight_byte;
    unsigned char weighted;
};

constexpr std::array<plain_weighing, 128> make_plain_weighings() {
    std::array<plain_weighing, 128> table{};
    for (int byte = 0; byte < 128; ++byte) {
        table[byte].weight_byte = static_cast<unsigned char>(rank_table[byte] + zero_weight_byte);
        table[byte].weighted = weightless_table[byte] ? 0 : 1;
    }
    return table;
}

constexpr std::array<plain_weighing, 128> plain_weighings = make_plain_weighings();

// The weights of a form's characters, given one at a time: a character
// after a double quote weighs as e (but for s), and the double quote's place
// is filled in with the weight of the character after it once that comes.
// `Bounded`, no weight goes to `stop` or behind it.
template <bool bounded>
struct form_weights {
    unsigned char* next;
    unsigned char* const stop;
    unsigned char* quote = nullptr;  // the place of a double quote, to be filled in
    bool after_quote = false;        // the weighted character before was a double quote

    // Weighs one character; false when its weight would go to `stop`, and
    // then the character is not taken (but a double quote before it has
    // its weight).
    bool take(unsigned char character) {
        if (weightless_table[character]) return true;
        if (after_quote) {
            if (quote != nullptr) *quote = weight_byte(rank_table[character]);
            quote = nullptr;
            if (bounded && next == stop) return false;
            *next++ = weight_byte(character == 's' ? rank_of_small_s : rank_of_small_e);
            // A double quote after a double quote weighs as e, and so does
            // the character after it.
            after_quote = character == '"';
        } else {
            if (bounded && next == stop) return false;
            if (character == '"') quote = next;
            *next++ = weight_byte(rank_table[character]);
            after_quote = character == '"';
        }
        return true;
    }

    // Whether no more weights are wanted and none waits to be filled in.
    bool done() const { return next == stop && quote == nullptr; }
};

// How many of the eight bytes come before the first that is a double quote
// or from 128 up.
std::size_t plain_bytes_in_block(std::uint64_t block) {
    return bytes_before_mark((block & top_bits) | bytes_that_are(block, '"'));
}

// Weighs the characters whose weights are known without the one before,
// while none before waits for its weight and `room_end` leaves room: text
// below 128, its own form, eight bytes at a time up to a double quote or a
// byte from 128 up, and two-byte sequences by their weights.  `Exact`, no
// weight goes to `room_end` or behind it; else the weighing stops once one
// has, at most seven behind it.
template <bool exact>
inline void weigh_known_forms(form_weights<exact>& form, const unsigned char*& position,
                              const unsigned char* end, const unsigned char* room_end) {
    if (form.after_quote) return;
    for (;;) {
        const unsigned char* const from = position;
        while (end - position >= 8 && room_end - form.next > 0) {
            std::size_t plain = plain_bytes_in_block(load_block(position));
            if (exact && room_end - form.next < 8) {
                // Byte by byte up to the end of the room.
                std::size_t i = 0;
                for (; i < plain && form.next != room_end; ++i) {
                    const plain_weighing& weighing = plain_weighings[position[i]];
                    *form.next = weighing.weight_byte;
                    form.next += weighing.weighted;
                }
                position += i;
                break;
            }
            const unsigned char* const block_weights = form.next;
            for (std::size_t i = 0; i < plain; ++i) {
                const plain_weighing& weighing = plain_weighings[position[i]];
                *form.next = weighing.weight_byte;
                form.next += weighing.weighted;
            }
            position += plain;
            if (plain < 8) break;
            // Behind eight weightless bytes, a run of the last of them, as
            // of braces, is passed eight bytes at a time.
            if (form.next == block_weights) {
                const std::uint64_t run = 0x0101010101010101u * position[-1];
                while (end - position >= 8 && load_block(position) == run) position += 8;
            }
        }
        while (end - position >= 2 && room_end - form.next >= (exact ? 2 : 1)) {
            const two_byte_form* character = two_byte_forms.find(position);
            if (character == nullptr) break;
            std::memcpy(form.next, character->weights, 2);
            form.next += character->size;
            position += 2;
        }
        if (position == from) return;
    }
}

// The form of the character at `position`, which the line holds.
inline character_form form_at(std::string_view line, const unsigned char* position) {
    const auto* start = reinterpret_cast<const unsigned char*>(line.data());
    if (*position < 0x80) return {1, 1, {static_cast<char>(*position)}};
    const two_byte_form* character =
        start + line.size() - position >= 2 ? two_byte_forms.find(position) : nullptr;
    if (character == nullptr)
        return upper_form_at(line, static_cast<std::size_t>(position - start));
    return {2, character->size, {character->text[0], character->text[1]}};
}

}  // namespace

std::size_t write_utf8_weights(std::string_view line, unsigned char* weights, std::size_t limit) {
    const auto* const start = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const end = start + line.size();
    const unsigned char* position = start;
    unsigned char* const full = weights + limit + 1;
    // The weighing goes on a little behind `full`, but not as far as the end
    // of the room behind the weights.
    form_weights<false> form{weights, full};
    for (;;) {
        weigh_known_forms<false>(form, position, end, full);
        if (form.next >= full && form.quote == nullptr) break;
        if (position == end) {
            form.take('\0');
            break;
        }
        if (*position < 0x80) {
            form.take(*position++);
            continue;
        }
        const character_form character = form_at(line, position);
        for (std::size_t k = 0; k < character.size; ++k)
            form.take(static_cast<unsigned char>(character.text[k]));
        position += character.length;
    }
    assert(form.next <= weights + limit + weights_room_behind);
    count_weighing(static_cast<std::size_t>(position - start));
    return static_cast<std::size_t>(form.next - weights);
}

bool write_utf8_weights_from(std::string_view line, weighing_cursor& cursor, unsigned char* weights,
                             std::size_t count) {
    const auto* const start = reinterpret_cast<const unsigned char*>(line.data());
    const unsigned char* const end = start + line.size();
    const unsigned char* const from = start + std::min(cursor.position, line.size());
    const unsigned char* position = from;
    std::size_t taken = position == end ? 0 : cursor.taken;
    form_weights<true> form{weights, weights + count};
    form.after_quote = cursor.after_quote;
    auto stop_before = [&](std::size_t character) {
        count_weighing(static_cast<std::size_t>(position - from));
        cursor = {.position = static_cast<std::size_t>(position - start),
                  .taken = character,
                  .after_quote = form.after_quote};
        return false;
    };
    for (;; taken = 0) {
        if (taken == 0) {
            weigh_known_forms<true>(form, position, end, form.stop);
            if (form.done()) return stop_before(0);
        }
        if (position == end) {
            // A line's end weighs as e after a double quote, and 0 behind that.
            const bool quoted = form.after_quote;
            if (!form.take('\0')) return stop_before(0);
            if (quoted) continue;
            std::memset(form.next, zero_weight_byte,
                        static_cast<std::size_t>(form.stop - form.next));
            count_weighing(static_cast<std::size_t>(position - from));
            cursor = {.position = line.size()};
            return true;
        }
        if (taken == 0 && *position < 0x80) {
            if (!form.take(*position)) return stop_before(0);
            ++position;
            continue;
        }
        const character_form character = form_at(line, position);
        for (std::size_t k = taken; k < character.size; ++k)
            if (!form.take(static_cast<unsigned char>(character.text[k]))) return stop_before(k);
        position += character.length;
    }
}

}  // namespace collation_detail
