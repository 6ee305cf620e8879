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

// How many bytes from `position` on are below 128, eight at a time.
std::size_t ascii_run(std::string_view text, std::size_t position) {
    std::size_t end = position;
    while (end + 8 <= text.size() && !has_upper_byte(load_block(text.data() + end))) end += 8;
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
    return end - position;
}

constexpr char32_t combining_diaeresis = 0x0308;

}  // namespace

utf8_character utf8_character_at(std::string_view line, std::size_t position) {
    decoded sequence = decode(line.substr(position));
    return {sequence.code_point, sequence.length};
}

bool has_upper_bytes(std::string_view line) {
    return ascii_run(line, 0) < line.size();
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

}  // namespace collation_detail
