// SPDX-License-Identifier: MIT
#include "reading_order.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string_view>

#include "byte_blocks.h"
#include "collation_tables.h"
#include "utf8_sort_form.h"
#include "weights.h"

namespace collation_detail {
namespace {

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Signs by rank; DEL, which ranks after the digits, after every other sign.
unsigned char sign_key(unsigned char sign) {
    if (sign == 127) return first_sign_key + 64;
    return static_cast<unsigned char>(first_sign_key + rank_table[sign] - 1);
}

// What a piece of the line contributes.
enum class piece {
    weighed,  // a character: letters, a sign, a number, bytes from 128 up
    blank,    // a blank, a hyphen or a tie: a word break between characters
    open,     // a brace that opens
    close,    // a brace that closes
    nothing,  // markup that weighs nothing
};

struct read_piece {
    piece what = piece::nothing;
    std::size_t end = 0;
    reading_element element;  // for a weighed piece
    char first_letter = 0;    // the ASCII letter it makes first, in its case; 0 for none
};

struct reader {
    std::string_view line;
    std::size_t reach = 0;

    // The byte at `at`, 0 behind the line; remembers how far it looked.
    unsigned char at(std::size_t position) {
        reach = std::max(reach, position + 1);
        return position < line.size() ? static_cast<unsigned char>(line[position]) : 0;
    }

    read_piece letters(std::size_t end, std::string_view text) {
        read_piece read{piece::weighed, end, {}, text.front()};
        for (char c : text)
            read.element.codes[read.element.size++] = letter_keys[static_cast<unsigned char>(c)];
        return read;
    }

    read_piece sign(std::size_t end, unsigned char c) {
        read_piece read{piece::weighed, end, {}};
        read.element.codes[read.element.size++] = sign_key(c);
        return read;
    }

    read_piece number(std::size_t position) {
        // Eight digits at a time, and in a long number thirty-two.
        std::size_t end = position;
        auto digits_at = [&](std::size_t at) {
            return bytes_between(load_block(line.data() + at), '0', '9');
        };
        while (end + 8 <= line.size() && digits_at(end) == top_bits) {
            end += 8;
            while (end + 32 <= line.size() &&
                   (digits_at(end) & digits_at(end + 8) & digits_at(end + 16) &
                    digits_at(end + 24)) == top_bits)
                end += 32;
        }
        while (is_digit(at(end))) ++end;
        std::size_t first = position;
        while (first < end && at(first) == '0') ++first;
        read_piece read{piece::weighed, end, {}};
        read.element.is_number = true;
        read.element.digits = first;
        read.element.digit_count = end - first;
        return read;
    }

    read_piece control_sequence(std::size_t position);
    read_piece shorthand(std::size_t position);
    read_piece upper(std::size_t position);
    read_piece next_piece(std::size_t position);
};

// \ss \ae \o ... are letters; every other control word weighs nothing.
constexpr struct {
    std::string_view name;
    std::string_view letters;
} letter_words[] = {{"ss", "ss"}, {"SS", "SS"}, {"ae", "ae"}, {"AE", "AE"}, {"oe", "oe"},
                    {"OE", "OE"}, {"o", "o"},   {"O", "O"},   {"aa", "a"},  {"AA", "A"},
                    {"l", "l"},   {"L", "L"},   {"i", "i"},   {"j", "j"}};

read_piece reader::control_sequence(std::size_t position) {
    unsigned char next = at(position + 1);
    if (is_ascii_letter(next)) {
        std::size_t end = position + 1;
        while (is_ascii_letter(at(end))) ++end;
        std::string_view name = line.substr(position + 1, end - position - 1);
        while (at(end) == ' ') ++end;  // the blanks after a control word are its own
        for (const auto& word : letter_words)
            if (word.name == name) return letters(end, word.letters);
        return {piece::nothing, end, {}};
    }
    if (next == '"') {
        // The diaeresis takes its letter past blanks and braces, as TeX
        // takes an accent's argument: on a o u A O U with an e.
        std::size_t letter = position + 2;
        while (at(letter) == '{' || at(letter) == ' ') ++letter;
        unsigned char c = at(letter);
        if (is_ascii_letter(c)) {
            char umlaut[2] = {static_cast<char>(c), 'e'};
            return letters(letter + 1, std::string_view(umlaut, takes_umlaut(c) ? 2 : 1));
        }
        return {piece::nothing, position + 2, {}};
    }
    if (next == ' ' || next == ',') return {piece::blank, position + 2, {}};
    if (next != 0 &&
        std::string_view("{}&%$#_").find(static_cast<char>(next)) != std::string_view::npos)
        return sign(position + 2, next);
    if (next == 0 || next >= 0x80) return {piece::nothing, position + 1, {}};
    return {piece::nothing, position + 2, {}};  // \' \` \^ \~ \= \. \\ \- \/ \@ ...
}

// babel's German shorthands; any other «"x» weighs as without -d, x and e.
read_piece reader::shorthand(std::size_t position) {
    unsigned char next = at(position + 1);
    if (takes_umlaut(next)) {
        char umlaut[2] = {static_cast<char>(next), 'e'};
        return letters(position + 2, std::string_view(umlaut, 2));
    }
    if (next == 's' || next == 'z') return letters(position + 2, "ss");
    if (next == 'S' || next == 'Z') return letters(position + 2, "SS");
    if (next != 0 && std::string_view("eiEIcflmnprtCFLMNPRT").find(static_cast<char>(next)) !=
                         std::string_view::npos) {
        char letter[1] = {static_cast<char>(next)};
        return letters(position + 2, std::string_view(letter, 1));
    }
    if (next == '=' || next == '~') return {piece::blank, position + 2, {}};
    if (next != 0 &&
        std::string_view("-\"|`'<>").find(static_cast<char>(next)) != std::string_view::npos)
        return {piece::nothing, position + 2, {}};
    // The character that the double quote marks, past markup, and an e.
    std::size_t marked = position + 1;
    while (at(marked) != 0 && weightless_table[at(marked)]) ++marked;
    unsigned char c = at(marked);
    if (c == 0 || c >= 0x80) return {piece::nothing, position + 1, {}};
    read_piece read;
    if (is_ascii_letter(c)) {
        char pair[2] = {static_cast<char>(c), 'e'};
        return letters(marked + 1, std::string_view(pair, 2));
    }
    if (is_digit(c)) {
        read = {piece::weighed, marked + 1, {}};
        read.element.is_number = true;
        read.element.digits = marked;
        read.element.digit_count = c == '0' ? 0 : 1;
    } else {
        read = sign(marked + 1, c);
    }
    read.element.codes[read.element.size++] = letter_keys['e'];
    return read;
}

// A UTF-8 character: its sort form under -u, but for the typographic spaces
// and dashes, which are a blank and a hyphen here.
read_piece reader::upper(std::size_t position) {
    utf8_character character = utf8_character_at(line, position);
    for (std::size_t i = 0; i < std::max<std::size_t>(character.length, 4); ++i) at(position + i);
    char32_t code_point = character.code_point;
    if (character.length > 0 &&
        (code_point == 0xA0 || (code_point >= 0x2000 && code_point <= 0x200A) ||
         code_point == 0x202F || (code_point >= 0x2010 && code_point <= 0x2015)))
        return {piece::blank, position + character.length, {}};
    character_form form = sort_form_at(line, position);
    if (form.size == 0) return {piece::nothing, position + form.length, {}};
    read_piece read{piece::weighed, position + form.length, {}};
    if (is_ascii_letter(static_cast<unsigned char>(form.text[0]))) read.first_letter = form.text[0];
    for (unsigned char i = 0; i < form.size; ++i) {
        auto c = static_cast<unsigned char>(form.text[i]);
        read.element.codes[read.element.size++] = c >= 0x80 ? c : letter_keys[c];
    }
    return read;
}

read_piece reader::next_piece(std::size_t position) {
    unsigned char c = at(position);
    if (is_ascii_letter(c)) {
        char letter[1] = {static_cast<char>(c)};
        return letters(position + 1, std::string_view(letter, 1));
    }
    if (is_digit(c)) return number(position);
    switch (c) {
        case ' ':
        case '-':
        case '~':
            return {piece::blank, position + 1, {}};
        case '{':
            return {piece::open, position + 1, {}};
        case '}':
            return {piece::close, position + 1, {}};
        case '\\':
            return control_sequence(position);
        case '"':
            return shorthand(position);
        default:
            break;
    }
    if (c >= 0x80) return upper(position);
    if (weightless_table[c]) return {piece::nothing, position + 1, {}};
    return sign(position + 1, c);
}

// Where the first level's reading starts (reading_start), and how far the
// line was read to find it.
struct name_start {
    std::size_t start;
    std::size_t read;
};

name_start find_name_start(std::string_view line) {
    reader read{line, 0};
    bool weighed = false;        // a word that begins with a lower-case letter has come
    std::size_t prefix_end = 0;  // behind the last weighed piece, or in the markup after it
    bool word_ends = false;      // in the markup since the last weighed piece
    bool closed = false;         // the last brace there closes
    for (std::size_t at = 0; at < line.size();) {
        const auto c = static_cast<unsigned char>(line[at]);
        if (weighed && at + 8 <= line.size()) {
            // Eight bytes of lower-case letters and blanks at once, for a
            // long first field of lower-case words.
            const std::uint64_t block = load_block(line.data() + at);
            const std::uint64_t letters = lower_case_letter_bytes(block);
            if ((letters | bytes_that_are(block, ' ')) == top_bits) {
                if (letters != 0) closed = false;
                word_ends = line[at + 7] == ' ';
                at += 8;
                prefix_end = at;
                continue;
            }
        }
        // Every ASCII byte but a backslash and a double quote is a piece of
        // its own here, or a digit of a number.
        piece what = piece::weighed;
        std::size_t end = at + 1;
        unsigned char first = is_ascii_letter(c) ? c : 0;
        if (c >= 0x80 || c == '\\' || c == '"') {
            const read_piece piece_read = c == '\\'  ? read.control_sequence(at)
                                          : c == '"' ? read.shorthand(at)
                                                     : read.upper(at);
            what = piece_read.what;
            end = piece_read.end;
            first = static_cast<unsigned char>(piece_read.first_letter);
        } else if (c == ' ' || c == '-' || c == '~') {
            what = piece::blank;
        } else if (c == '{' || c == '}') {
            what = c == '{' ? piece::open : piece::close;
        } else if (weightless_table[c]) {
            what = piece::nothing;
        }
        if (what == piece::weighed) {
            if (!weighed || word_ends) {
                // A word begins.
                if (!is_ascii_letter(first)) return {0, end};
                if (first < 'a') return {weighed ? prefix_end : 0, end};
            }
            weighed = true;
            word_ends = closed = false;
            prefix_end = end;
        } else if (weighed) {
            // The apostrophe as typed, or as it is printed (U+2019).
            if (what == piece::blank || c == '\'' || line.substr(at, 3) == "\u2019")
                word_ends = true;
            // The first field ends, and all its words begin with lower-case letters.
            if (what == piece::open && closed) return {0, end};
            if (what == piece::open || what == piece::close) closed = what == piece::close;
        }
        at = end;
    }
    return {0, line.size()};
}

}  // namespace

unsigned char reading_element::number_key_byte(std::string_view line, std::size_t at) const {
    if (at == 0) return number_key;
    if (at < 5) {
        // The count of digits in base 255, each digit one up, so that no
        // key byte is 0; a longer number is greater.
        std::size_t count = digit_count;
        for (std::size_t place = at; place < 4; ++place) count /= 255;
        return static_cast<unsigned char>(count % 255 + 1);
    }
    if (at < 5 + digit_count) return static_cast<unsigned char>(line[digits + at - 5]);
    return codes[at - 5 - digit_count];
}

reading_element read_element(std::string_view line, std::size_t position, bool weighed_before) {
    reader read{line, position};
    bool word = false;
    bool closed = false;  // the last brace of the run closes
    std::size_t fields = 0;
    bool in_run = false;
    for (std::size_t at = position;;) {
        if (at >= line.size()) {
            // Breaks after the last character are dropped.
            reading_element end;
            end.end = line.size();
            end.reach = std::max(read.reach, line.size() + 1);
            return end;
        }
        read_piece piece_read = read.next_piece(at);
        if (piece_read.what == piece::weighed) {
            if (in_run && weighed_before && (fields > 0 || word)) {
                // Each seam a field break: an empty field weighs as one of
                // its own, before any text there.
                reading_element seam;
                if (fields > 0)
                    seam.field_breaks = fields;
                else
                    seam.codes[seam.size++] = word_break_key;
                seam.end = at;
                seam.reach = read.reach;
                return seam;
            }
            piece_read.element.weighed = true;
            piece_read.element.end = piece_read.end;
            piece_read.element.reach = read.reach;
            return piece_read.element;
        }
        in_run = true;
        if (piece_read.what == piece::blank) word = true;
        if (piece_read.what == piece::open && closed) ++fields;
        if (piece_read.what == piece::open || piece_read.what == piece::close)
            closed = piece_read.what == piece::close;
        at = piece_read.end;
    }
}

#ifndef NDEBUG
bool read_alike(const common_element& common, std::string_view line, std::size_t position,
                bool weighed_before) {
    const reading_element every = read_element(line, position, weighed_before);
    return !every.is_number && common.weighed == every.weighed && common.size == every.size &&
           std::equal(common.codes, common.codes + common.size, every.codes) &&
           every.field_breaks == 0 && common.end == every.end && common.reach == every.reach;
}
#endif

std::size_t reading_start(std::string_view line) {
    const name_start found = find_name_start(line);
    count_weighing(found.read);
    return found.start;
}

}  // namespace collation_detail
