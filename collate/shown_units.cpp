// SPDX-License-Identifier: MIT
#include "shown_units.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "collation_tables.h"
#include "reading_order.h"
#include "utf8_sort_form.h"
#include "weights.h"

namespace collation_detail {
namespace {

// The byte whose rank is `rank`: ranks are a permutation of the bytes.
constexpr std::array<unsigned char, 256> make_characters_of_ranks() {
    std::array<unsigned char, 256> characters{};
    for (int byte = 0; byte < 256; ++byte)
        characters[static_cast<unsigned char>(rank_table[byte] + 128)] =
            static_cast<unsigned char>(byte);
    return characters;
}

constexpr std::array<unsigned char, 256> characters_of_ranks = make_characters_of_ranks();

// The character that a weight byte is the rank of.
unsigned char character_of_weight(unsigned char weight) {
    return characters_of_ranks[weight];
}

line_weighing weighing_of(rank_by level) {
    return level == rank_by::utf8 ? line_weighing::utf8 : line_weighing::plain;
}

unsigned char byte_at(std::string_view line, std::size_t position) {
    return static_cast<unsigned char>(line[position]);
}

// The field that each byte of the line stands in: a new field begins at a
// '{' that follows a '}' with nothing but markup between them.
std::vector<std::size_t> fields_of_bytes(std::string_view line) {
    std::vector<std::size_t> fields(line.size() + 1, 0);
    std::size_t field = 0;
    bool closed = false;
    for (std::size_t position = 0; position < line.size(); ++position) {
        unsigned char c = byte_at(line, position);
        if (c == '{' && closed) {
            ++field;
            closed = false;
        }
        if (c == '}') closed = true;
        if (!weightless_table[c]) closed = false;
        fields[position] = field;
    }
    fields[line.size()] = field;
    return fields;
}

// Where each weight of the line comes from: one weighted character each
// (under -u, one weighted character of a character's sort form).
struct weight_source {
    std::size_t start;
    std::size_t end;
};

std::vector<weight_source> sources_of_weights(std::string_view line, rank_by level) {
    std::vector<weight_source> sources;
    for (std::size_t position = 0; position < line.size();) {
        if (level == rank_by::plain || byte_at(line, position) < 0x80) {
            if (!weightless_table[byte_at(line, position)])
                sources.push_back({position, position + 1});
            ++position;
            continue;
        }
        character_form form = sort_form_at(line, position);
        for (unsigned char i = 0; i < form.size; ++i)
            if (!weightless_table[static_cast<unsigned char>(form.text[i])])
                sources.push_back({position, position + form.length});
        position += form.length;
    }
    return sources;
}

shown_unit character_unit(unsigned char key, unsigned char character, weight_source source,
                          std::size_t field) {
    std::string shown = show_character(character);
    return {unit_kind::character,
            std::string(1, static_cast<char>(key)),
            shown,
            {shown},
            source.start,
            source.end,
            field};
}

// How many of the units from `at` on are the bytes of one UTF-8 character,
// each weighed by itself; 0 when they are not.
std::size_t utf8_units_at(std::string_view line, const std::vector<shown_unit>& units,
                          std::size_t at) {
    std::size_t start = units[at].start;
    if (start >= line.size() || byte_at(line, start) < 0xC2) return 0;
    std::size_t length = utf8_character_at(line, start).length;
    if (length < 2 || at + length > units.size()) return 0;
    for (std::size_t i = 0; i < length; ++i) {
        const shown_unit& unit = units[at + i];
        if (unit.start < start || unit.start >= start + length) return 0;
        if (unit.key.size() != 1 || character_of_weight(static_cast<unsigned char>(unit.key[0])) !=
                                        byte_at(line, start + i))
            return 0;
    }
    return length;
}

// UTF-8 characters whose bytes are weighed one by one, shown as the
// characters they are.
std::vector<shown_unit> join_utf8_characters(std::string_view line, std::vector<shown_unit> units) {
    std::vector<shown_unit> joined;
    joined.reserve(units.size());
    for (std::size_t at = 0; at < units.size();) {
        std::size_t length = utf8_units_at(line, units, at);
        if (length == 0) {
            joined.push_back(std::move(units[at++]));
            continue;
        }
        std::size_t start = units[at].start;
        std::string text(line.substr(start, length));
        shown_unit character{unit_kind::character, {}, text, {}, start, start + length,
                             units[at].field};
        for (std::size_t i = 0; i < length; ++i) {
            character.key += units[at + i].key;
            character.key_shown.push_back(text);
        }
        joined.push_back(std::move(character));
        at += length;
    }
    return joined;
}

std::vector<shown_unit> read_weight_units(std::string_view line, rank_by level) {
    std::string key = write_level_key(line, level);
    std::vector<weight_source> sources = sources_of_weights(line, level);
    std::vector<std::size_t> fields = fields_of_bytes(line);
    std::vector<shown_unit> units;
    // A double quote at the end weighs nothing and the end after it as e:
    // there can be a weight more than there are characters.
    std::size_t count = std::max(key.size(), sources.size());
    for (std::size_t k = 0; k < count; ++k) {
        auto weight = k < key.size() ? static_cast<unsigned char>(key[k]) : zero_weight_byte;
        weight_source source =
            k < sources.size() ? sources[k] : weight_source{line.size(), line.size()};
        units.push_back(
            character_unit(weight, character_of_weight(weight), source, fields[source.start]));
    }
    // Under -u, UTF-8 that has no transliteration is shown as UTF-8.
    if (level == rank_by::utf8) return join_utf8_characters(line, std::move(units));
    return units;
}

std::vector<shown_unit> read_byte_units(std::string_view line) {
    std::vector<std::size_t> fields = fields_of_bytes(line);
    std::vector<shown_unit> units;
    for (std::size_t position = 0; position < line.size(); ++position) {
        unsigned char c = byte_at(line, position);
        // The key of a byte is its rank + 128 here, so that the joining of
        // UTF-8 finds the byte; compare_level_keys compares bytes unsigned.
        units.push_back(character_unit(static_cast<unsigned char>(rank_table[c] + 128), c,
                                       {position, position + 1}, fields[position]));
    }
    units = join_utf8_characters(line, std::move(units));
    for (shown_unit& unit : units) unit.key = line.substr(unit.start, unit.end - unit.start);
    return units;
}

// The ASCII letters of a piece of the line, UTF-8 characters by their sort
// form: where the letters of an element get their case from.
std::string letters_in(std::string_view line, std::size_t start, std::size_t end) {
    std::string letters;
    for (std::size_t position = start; position < end;) {
        unsigned char c = byte_at(line, position);
        if (c < 0x80) {
            if (is_ascii_letter(c)) letters.push_back(static_cast<char>(c));
            ++position;
            continue;
        }
        character_form form = sort_form_at(line, position);
        for (unsigned char i = 0; i < form.size; ++i)
            if (is_ascii_letter(static_cast<unsigned char>(form.text[i])))
                letters.push_back(form.text[i]);
        position += form.length;
    }
    return letters;
}

// A letter of the key in the case the line wrote it in, where it did.
char cased_letter(unsigned char code, std::string_view letters) {
    for (std::size_t i = letters.size(); i-- > 0;)
        if (letter_keys[static_cast<unsigned char>(letters[i])] == code) return letters[i];
    return static_cast<char>('a' + (code - first_letter_key));
}

bool is_letter_code(unsigned char code) {
    return code >= first_letter_key && code < first_letter_key + 26;
}

bool is_sign_code(unsigned char code) {
    return code >= first_sign_key && code < number_key;
}

unsigned char character_of_sign(unsigned char code) {
    if (code == first_sign_key + 64) return 127;  // DEL
    return characters_of_ranks[static_cast<unsigned char>(code - first_sign_key + 1 + 128)];
}

// Bytes from 128 up of the key, as UTF-8 where they are a character.
std::string show_upper_bytes(std::string_view bytes) {
    if (bytes.size() >= 2 && utf8_character_at(bytes, 0).length == bytes.size())
        return std::string(bytes);
    std::string shown;
    for (char c : bytes) shown += show_character(static_cast<unsigned char>(c));
    return shown;
}

// Shows the key bytes `codes` of an element, from `from` on, into `unit`.
void show_codes(std::string_view line, const reading_element& element, std::size_t from,
                std::size_t start, shown_unit& unit) {
    std::string letters = letters_in(line, start, element.end);
    for (std::size_t i = from; i < unit.key.size();) {
        auto code = static_cast<unsigned char>(unit.key[i]);
        if (is_letter_code(code)) {
            char letter = cased_letter(code, letters);
            unit.text.push_back(letter);
            unit.key_shown.emplace_back(1, static_cast<char>('a' + (code - first_letter_key)));
            ++i;
        } else if (is_sign_code(code)) {
            std::string shown = show_character(character_of_sign(code));
            unit.text += shown;
            unit.key_shown.push_back("sign " + shown);
            ++i;
        } else {
            std::size_t run = i + 1;  // a byte from 128 up, and those after it
            while (run < unit.key.size() && static_cast<unsigned char>(unit.key[run]) >= 0x80)
                ++run;
            std::string shown = show_upper_bytes(std::string_view(unit.key).substr(i, run - i));
            unit.text += shown;
            for (; i < run; ++i) unit.key_shown.push_back(shown);
        }
    }
}

// Where the first level of -d begins to read the line; what stands before
// it is passed over there, and shown in parentheses.
std::size_t first_level_start(std::string_view line) {
    return reading_start(line);
}

// The unit of an element that begins at `position`, in field `field`.
shown_unit read_reading_unit(std::string_view line, const reading_element& element,
                             std::size_t position, std::size_t field) {
    std::size_t size = element.key_size();
    shown_unit unit{unit_kind::letters, {}, {}, {}, position, element.end, field};
    for (std::size_t i = 0; i < size; ++i)
        unit.key.push_back(static_cast<char>(element.key_byte(line, i)));
    auto first = static_cast<unsigned char>(unit.key[0]);
    if (!element.weighed) {
        // A word break, or a field break for each seam.
        auto seams = static_cast<std::size_t>(
            std::count(unit.key.begin(), unit.key.end(), static_cast<char>(field_break_key)));
        unit.kind = seams > 0 ? unit_kind::field_break : unit_kind::word_break;
        // " | | " for two seams: a bar at every odd place.
        unit.text.assign(1 + 2 * seams, ' ');
        for (std::size_t i = 0; i < seams; ++i) unit.text[1 + 2 * i] = '|';
        unit.key_shown.assign(size, seams > 0 ? "field break" : "word break");
    } else if (element.is_number) {
        unit.kind = unit_kind::number;
        unit.text = element.digit_count == 0
                        ? std::string("0")
                        : std::string(line.substr(element.digits, element.digit_count));
        unit.key_shown.assign(5 + element.digit_count, "number " + unit.text);
        show_codes(line, element, 5 + element.digit_count, position, unit);
    } else {
        unit.kind = is_letter_code(first) ? unit_kind::letters
                    : is_sign_code(first) ? unit_kind::sign
                                          : unit_kind::upper;
        show_codes(line, element, 0, position, unit);
    }
    return unit;
}

// The text of the elements in the line up to `end`, as -d reads them from
// its start.
std::string show_passed_over(std::string_view line, std::size_t end) {
    std::string text;
    bool weighed_before = false;
    for (std::size_t position = 0; position < end;) {
        reading_element element = read_element(line, position, weighed_before);
        if (element.key_size() == 0) break;
        text += element.weighed ? read_reading_unit(line, element, position, 0).text : " ";
        weighed_before |= element.weighed;
        position = element.end;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<shown_unit> read_reading_units(std::string_view line) {
    std::vector<shown_unit> units;
    std::size_t position = first_level_start(line);
    if (position > 0) {
        // Appended, not `"(" + …`: GCC 12 warns falsely (-Wrestrict) on that.
        std::string prefix = "(";
        prefix += show_passed_over(line, position);
        prefix += ") ";
        units.push_back({unit_kind::passed_over, {}, prefix, {}, 0, position, 0});
    }
    std::size_t field = 0;
    bool weighed_before = false;
    for (;;) {
        reading_element element = read_element(line, position, weighed_before);
        if (element.key_size() == 0) break;
        shown_unit unit = read_reading_unit(line, element, position, field);
        if (unit.kind == unit_kind::field_break)
            field += static_cast<std::size_t>(
                std::count(unit.key.begin(), unit.key.end(), static_cast<char>(field_break_key)));
        units.push_back(std::move(unit));
        weighed_before |= element.weighed;
        position = element.end;
    }
    return units;
}

}  // namespace

std::string write_level_key(std::string_view line, rank_by level) {
    if (level == rank_by::raw_bytes) return std::string(line);
    constexpr std::size_t chunk_size = 64;
    unsigned char chunk[chunk_size];
    std::string key;
    weighing_cursor cursor;
    bool ended = false;
    if (level == rank_by::reading) cursor.position = first_level_start(line);
    while (!ended) {
        ended = level == rank_by::reading
                    ? write_reading_key_from(line, cursor, chunk, chunk_size)
                    : write_weights_from(line, weighing_of(level), cursor, chunk, chunk_size);
        key.append(reinterpret_cast<const char*>(chunk), chunk_size);
    }
    // What follows the end of a key is the end's own byte.
    char end = level == rank_by::reading ? '\0' : static_cast<char>(zero_weight_byte);
    while (!key.empty() && key.back() == end) key.pop_back();
    return key;
}

key_difference compare_level_keys(std::string_view first, std::string_view second, rank_by level) {
    unsigned char end = level == rank_by::plain || level == rank_by::utf8 ? zero_weight_byte : 0;
    std::size_t size = std::max(first.size(), second.size());
    for (std::size_t at = 0; at < size; ++at) {
        unsigned char a = at < first.size() ? byte_at(first, at) : end;
        unsigned char b = at < second.size() ? byte_at(second, at) : end;
        if (a != b) return {a < b ? -1 : 1, at};
    }
    return {0, size};
}

std::vector<shown_unit> read_shown_units(std::string_view line, rank_by level) {
    if (level == rank_by::reading) return read_reading_units(line);
    if (level == rank_by::raw_bytes) return read_byte_units(line);
    return read_weight_units(line, level);
}

std::string show_character(unsigned char character) {
    if (character < 32 || character == 127) {
        char shown[3] = {'^', static_cast<char>(character ^ 0x40), '\0'};
        return shown;
    }
    if (character >= 0x80) {
        char shown[5];
        std::snprintf(shown, sizeof shown, "\\x%02x", character);
        return shown;
    }
    return std::string(1, static_cast<char>(character));
}

}  // namespace collation_detail
