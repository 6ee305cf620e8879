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

// Eight bytes of a long first field of lower-case words and the markup
// between them, read at once: what they show of the words, or false where
// one of them is none of that.  Each is a piece of its own, a lower-case
// letter, a blank, hyphen or tie, an apostrophe, a weightless @ ^ `, but a
// control space, whose blank goes with it (none ends the block).
struct word_block {
    std::size_t size;          // 8, or 7 where the eighth is a backslash
    std::uint64_t letters;     // the top bit of each letter
    std::uint64_t word_ends;   // of each piece that ends a word
    std::uint64_t out_of_run;  // of each byte that is no letter or plain blank
};

bool read_word_block(std::string_view line, std::size_t at, word_block& read) {
    const std::uint64_t block = load_block(line.data() + at);
    const std::uint64_t backslashes = bytes_that_are(block, '\\');
    read.size = (backslashes & ~marks_of_first_bytes(7)) != 0 ? 7 : 8;
    const std::uint64_t kept = marks_of_first_bytes(read.size);
    const std::uint64_t blanks = bytes_that_are(block, ' ');
    const std::uint64_t control_blanks = marks_moved_to_next_bytes(backslashes & kept);
    if ((control_blanks & ~blanks) != 0) return false;
    const std::uint64_t breaks =
        bytes_that_are(block, '-') | bytes_that_are(block, '~') | bytes_that_are(block, '\'');
    const std::uint64_t weightless =
        bytes_that_are(block, '@') | bytes_that_are(block, '^') | bytes_that_are(block, '`');
    read.letters = lower_case_letter_bytes(block) & kept;
    if ((read.letters | blanks | breaks | weightless | backslashes | (top_bits & ~kept)) !=
        top_bits)
        return false;
    read.word_ends = (blanks | breaks | backslashes) & kept;
    read.out_of_run = kept & ~(read.letters | (blanks & ~control_blanks));
    return true;
}

// What each byte can be in a long stretch of the first field that needs no
// more than passing over: a stretch of lower-case words and their markup, or
// the markup before the first weighed piece (braces, blanks, hyphens, ties
// and the weightless signs but the backslash).
inline constexpr unsigned char not_in_words = 1;
inline constexpr unsigned char not_leading_markup = 2;

constexpr std::array<unsigned char, 256> make_stretch_classes() {
    std::array<unsigned char, 256> classes{};
    classes.fill(not_in_words | not_leading_markup);
    for (int letter = 'a'; letter <= 'z'; ++letter) classes[letter] = not_leading_markup;
    for (unsigned char c : {' ', '-', '~', '\'', '@', '^', '`'}) classes[c] = 0;
    classes['\\'] = not_leading_markup;
    classes['{'] = classes['}'] = not_in_words;
    return classes;
}

inline constexpr std::array<unsigned char, 256> stretch_classes = make_stretch_classes();

// The classes that one of the eight bytes of `block` is out of, through the
// small table, which stays at hand for the start of every line.
unsigned char classes_of_block(std::uint64_t block) {
    unsigned char out = 0;
    for (std::size_t i = 0; i < 8; ++i) out |= stretch_classes[(block >> (8 * i)) & 0xFF];
    return out;
}

// The bytes that are out of the words, for the pass over them below; a
// backslash is in them only as a control space, which the pass checks.
const kept_byte_pairs& bytes_out_of_words() {
    static const kept_byte_pairs pairs([] {
        std::array<unsigned char, 256> kept{};
        for (std::size_t c = 0; c < 256; ++c) kept[c] = (stretch_classes[c] & not_in_words) != 0;
        return kept;
    }());
    return pairs;
}

// Where the stretch of lower-case words and their markup from `at` ends, to
// a block of eight bytes: a block belongs to it where each of its bytes
// does and each backslash there is a control space.  The blocks follow each
// other at eight bytes whatever they hold; one can begin with the blank of
// a control space.
std::size_t pass_words(std::string_view line, std::size_t at) {
    return bytes_out_of_words().pass_left_out(line.data(), at, line.size(), '\\', ' ');
}

bool is_lower_case_letter(char c) {
    return c >= 'a' && c <= 'z';
}

// Where the search reads on exactly after passing the stretch of lower-case
// words and their markup from `from` to `at`: at the start of the run of
// letters and blanks that holds the stretch's last letter, as all that the
// search knows at the stretch's end follows from that letter and what comes
// behind it; at `from` where that run reaches back to it, or no letter is
// there.
std::size_t find_last_run_start(std::string_view line, std::size_t from, std::size_t at) {
    std::size_t start = at;
    while (start > from && !is_lower_case_letter(line[start - 1])) --start;
    if (start == from) return from;
    for (--start; start > from; --start) {
        const char c = line[start - 1];
        const bool control_blank = c == ' ' && start - 1 > from && line[start - 2] == '\\';
        if (!is_lower_case_letter(c) && (c != ' ' || control_blank)) return start;
    }
    return from;
}

name_start find_name_start(std::string_view line) {
    reader read{line, 0};
    bool weighed = false;        // a word that begins with a lower-case letter has come
    std::size_t prefix_end = 0;  // behind the last weighed piece, or in the markup after it
    bool word_ends = false;      // in the markup since the last weighed piece
    bool closed = false;         // the last brace there closes
    // Over a run of lower-case letters and blanks the prefix's end moves on
    // eight bytes at a time from where the run began, and byte by byte only
    // over the rest of it: it can lie in the blanks behind the last letter.
    constexpr std::size_t no_run = static_cast<std::size_t>(-1);
    std::size_t run_from = no_run;
    auto end_run = [&](std::size_t at) {
        if (run_from == no_run) return;
        if (at - run_from >= 8)
            prefix_end = std::max(prefix_end, run_from + (at - run_from) / 8 * 8);
        run_from = no_run;
    };
    std::size_t passed_to = 0;  // behind the last stretch passed over, and eight bytes on
    for (std::size_t at = 0; at < line.size();) {
        const auto c = static_cast<unsigned char>(line[at]);
        if (!weighed && at + 8 <= line.size() && !is_ascii_letter(c)) {
            // Markup before the first weighed piece, and no letter of
            // either case among the eight.
            const std::uint64_t bytes = load_block(line.data() + at);
            if (bytes == 0x7B7B7B7B7B7B7B7Bu ||  // eight braces that open
                (lower_case_letter_bytes(bytes | 0x2020202020202020u) == 0 &&
                 (classes_of_block(bytes) & not_leading_markup) == 0)) {
                at += 8;
                continue;
            }
        } else if (weighed && at + 8 <= line.size()) {
            const std::uint64_t bytes = load_block(line.data() + at);
            const std::uint64_t letters = lower_case_letter_bytes(bytes);
            if ((letters | bytes_that_are(bytes, ' ')) == top_bits) {
                // Blocks of lower-case letters and blanks, for a long first
                // field of plain lower-case words.
                if (run_from == no_run) run_from = at;
                std::size_t last_letters_at = at;  // the last block with letters
                std::uint64_t last_letters = letters;
                for (at += 8; at + 8 <= line.size(); at += 8) {
                    const std::uint64_t next = load_block(line.data() + at);
                    const std::uint64_t next_letters = lower_case_letter_bytes(next);
                    if ((next_letters | bytes_that_are(next, ' ')) != top_bits) break;
                    if (next_letters != 0) {
                        last_letters = next_letters;
                        last_letters_at = at;
                    }
                }
                if (last_letters != 0) {
                    prefix_end = std::max(prefix_end,
                                          last_letters_at + place_of_last_mark(last_letters) + 1);
                    closed = false;
                }
                word_ends = line[at - 1] == ' ';
                continue;
            }
            const std::size_t passed = at >= passed_to ? pass_words(line, at) : at;
            if (passed > at) {
                const std::size_t resume = find_last_run_start(line, at, passed);
                if (resume > at) {
                    // What came before the run is settled by the letter in it.
                    run_from = no_run;
                    closed = false;
                }
                passed_to = passed + 8;
                at = resume;
                continue;
            }
            word_block block;
            if (read_word_block(line, at, block)) {
                if (block.out_of_run == 0) {
                    if (run_from == no_run) run_from = at;
                } else {
                    if (run_from == no_run && bytes_before_mark(block.out_of_run) > 0)
                        run_from = at;
                    end_run(at + bytes_before_mark(block.out_of_run));
                    const std::size_t last = place_of_last_mark(block.out_of_run);
                    if (last + 1 < block.size) run_from = at + last + 1;
                }
                if (block.letters != 0) {
                    prefix_end = std::max(prefix_end, at + place_of_last_mark(block.letters) + 1);
                    closed = false;
                }
                if ((block.letters | block.word_ends) != 0)
                    word_ends = block.word_ends != 0 &&
                                (block.letters == 0 || place_of_last_mark(block.word_ends) >
                                                           place_of_last_mark(block.letters));
                at += block.size;
                continue;
            }
        }
        if (weighed && ((c >= 'a' && c <= 'z') || c == ' ')) {
            if (run_from == no_run) run_from = at;
        } else {
            end_run(at);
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
