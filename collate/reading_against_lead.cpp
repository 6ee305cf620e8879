// SPDX-License-Identifier: MIT
#include "reading_against_lead.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "byte_blocks.h"
#include "collation_tables.h"
#include "reading_order.h"
#include "utf8_sort_form.h"

// What passing text over rests on (reading_order.h): an element is read
// from its own start, given only whether a weighed element came before; it
// looks at no byte behind its start but for a combining diaeresis, which
// looks at the one before it (looks_back), and at none more than
// `reading_lookahead` behind the weighed piece it ends with or stands
// before.  And a letter that is no control word's name is a piece of its
// own or the last byte of one (an umlaut, a shorthand), and an element ends
// with it.  So where the lead and the member stand at element starts in the
// same state, with the same bytes from there, the elements up to such a
// letter are the same in both, provided the bytes that their readings looked
// at are the same too.  Where the bytes differ, the elements most text is
// made of (a letter, an umlaut, a break before a letter, a character from
// 128 up) are read by read_common_element, which reads the element that
// read_element reads there (read_alike checks it where asserts are on), so
// the keys compared are the same.

namespace collation_detail {
namespace {

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Whether the byte before `place` ends a weighed piece of its own, of bytes
// from 128 up: a UTF-8 character with a form that is no blank, or a byte
// that no well-formed sequence takes in, read from no byte at or behind
// `end`.  A lead byte is never a continuation, so one three bytes back at
// most begins the sequence that the byte before `place` may belong to.
bool ends_upper_piece(std::string_view text, std::size_t start, std::size_t place,
                      std::size_t end) {
    std::size_t first = place - 1;
    while (first > start && place - first < 4 &&
           is_continuation(static_cast<unsigned char>(text[first])))
        --first;
    if (first + 4 > end) return false;  // its reading looks four bytes from its first
    const utf8_character character = utf8_character_at(text, first);
    const std::size_t length = character.length > 0 ? character.length : 1;
    if (first + length > place) return false;                          // the character goes on
    if (first + length < place || character.length == 0) return true;  // a byte on its own
    const char32_t code_point = character.code_point;
    const bool blank = code_point == 0xA0 || (code_point >= 0x2000 && code_point <= 0x200A) ||
                       code_point == 0x202F || (code_point >= 0x2010 && code_point <= 0x2015);
    return !blank && sort_form_at(text, first).size > 0;
}

// The last place from `start` (an element start) up to `end`, where the two
// texts stop agreeing, behind a weighed piece that ends an element the same
// way whatever follows `end`.  From `start` backslashes pair off, so where
// an odd count of them stands before a byte, one of them takes it in:
//  - a letter whose run of letters has an even count before it, which no
//    control word takes in;
//  - the last digit of a number, unless a backslash took in its only one;
//  - a sign with an even count before it (but the blank of «"=» and the
//    markup of «"|» «"<» «">»), or one of «\& \% \$ \# \_», or «\{ \}»
//    where no double quote before them passes them over as markup;
//  - a character from 128 up (ends_upper_piece).
// A letter or a sign is read from its own byte, a number up to the byte
// behind it, a character from 128 up four bytes from its first: none of it
// at or behind `end`.  `start` when there is none.
std::size_t last_piece_end(std::string_view text, std::size_t start, std::size_t end) {
    auto backslashes_before = [&](std::size_t at) {
        std::size_t from = at;
        while (from > start && text[from - 1] == '\\') --from;
        return at - from;
    };
    std::size_t place = end;
    while (place > start) {
        const auto c = static_cast<unsigned char>(text[place - 1]);
        if (is_ascii_letter(c) || is_digit(c)) {
            const bool letter = is_ascii_letter(c);
            std::size_t run = place - 1;
            while (run > start &&
                   (letter ? is_ascii_letter(static_cast<unsigned char>(text[run - 1]))
                           : is_digit(static_cast<unsigned char>(text[run - 1]))))
                --run;
            const bool taken_in = backslashes_before(run) % 2 == 1;
            if (letter && !taken_in) return place;
            if (!letter && place < end && !is_digit(static_cast<unsigned char>(text[place])) &&
                (!taken_in || place - run >= 2))
                return place;
            place = run;
            continue;
        }
        if (c >= 0x80) {
            if (ends_upper_piece(text, start, place, end)) return place;
            --place;
            continue;
        }
        const std::size_t backslashes = backslashes_before(place - 1);
        const bool taken_in = backslashes % 2 == 1;
        if (taken_in && (c == '&' || c == '%' || c == '$' || c == '#' || c == '_')) return place;
        if (taken_in && (c == '{' || c == '}')) {
            // Unless a double quote's shorthand passes it over as markup on
            // the way to the character it marks.
            std::size_t before = place - 1 - backslashes;
            while (before > start && weightless_table[static_cast<unsigned char>(text[before - 1])])
                --before;
            if (before == start || text[before - 1] != '"') return place;
        }
        if (!weightless_table[c] && c != '"' && !taken_in) {
            const bool after_quote = place - 1 > start && text[place - 2] == '"';
            if (!(after_quote && (c == '=' || c == '|' || c == '<' || c == '>'))) return place;
        }
        --place;
    }
    return start;
}

reading_element read_counted(std::string_view text, std::size_t position, bool weighed_before) {
    reading_element element = read_element(text, position, weighed_before);
    count_weighing(element.end - position);
    return element;
}

unsigned char key_byte_at(const reading_element& element, std::string_view text, std::size_t at) {
    return at < element.key_size() ? element.key_byte(text, at) : 0;
}

// Both stand at element starts: passes the letters that they share, each
// an element of its own there, the same letter in either case.
void pass_letters(std::string_view lead, weighing_cursor& lead_cursor, std::string_view text,
                  weighing_cursor& cursor) {
    const std::size_t from = cursor.position;
    while (lead_cursor.position < lead.size() && cursor.position < text.size()) {
        const unsigned char key =
            letter_keys[static_cast<unsigned char>(lead[lead_cursor.position])];
        if (key == 0 || key != letter_keys[static_cast<unsigned char>(text[cursor.position])])
            break;
        ++lead_cursor.position;
        ++cursor.position;
    }
    count_weighing(cursor.position - from);
    if (cursor.position > from) lead_cursor.weighed_before = cursor.weighed_before = true;
}

// Both stand in numbers, which they have read, at the same key byte: where
// that is among the digits, passes the digits that they share but the last,
// by comparing bytes, so that the key bytes from there on are compared as
// ever.
void pass_shared_digits(std::string_view lead, const reading_element& theirs,
                        weighing_cursor& lead_cursor, std::string_view text,
                        const reading_element& own, weighing_cursor& cursor) {
    if (!theirs.is_number || !own.is_number || lead_cursor.taken < 5 || cursor.taken < 5) return;
    const std::size_t lead_digit = lead_cursor.taken - 5;
    const std::size_t own_digit = cursor.taken - 5;
    if (lead_digit >= theirs.digit_count || own_digit >= own.digit_count) return;
    const std::size_t left =
        std::min(theirs.digit_count - lead_digit, own.digit_count - own_digit) - 1;
    const std::size_t shared = shared_length(lead.data() + theirs.digits + lead_digit,
                                             text.data() + own.digits + own_digit, left);
    count_weighing(shared);
    lead_cursor.taken += shared;
    cursor.taken += shared;
}

// Both stand at element starts: passes the elements that they share byte
// for byte.  Returns whether they share all the rest, so that their keys
// are the same.
bool pass_shared_text(std::string_view lead, weighing_cursor& lead_cursor, std::string_view text,
                      weighing_cursor& cursor) {
    // Their states are the same: a weighed element came before exactly
    // where key bytes did.  But what a combining diaeresis weighs depends
    // on the byte before it, which they need not share.
    auto diaeresis_at = [](std::string_view line, std::size_t at) {
        return at < line.size() && static_cast<unsigned char>(line[at]) == 0xCC &&
               looks_back(line.substr(at));
    };
    if (diaeresis_at(lead, lead_cursor.position) || diaeresis_at(text, cursor.position))
        return false;
    const std::size_t start = lead_cursor.position;
    const std::size_t rest = lead.size() - start;
    const std::size_t shared = agreeing_length(lead.data() + start, text.data() + cursor.position,
                                               std::min(rest, text.size() - cursor.position));
    count_weighing(shared);
    if (shared == rest && shared == text.size() - cursor.position) return true;
    const std::size_t end = last_piece_end(lead, start, start + shared);
    if (end == start) return false;
    lead_cursor.position = end;
    cursor.position += end - start;
    lead_cursor.weighed_before = cursor.weighed_before = true;  // a weighed piece came
    return false;
}

// An element that read_common_element reads, and where it stands in its
// line.
struct common_side {
    std::size_t start;
    common_element element;
    std::size_t taken;
    bool weighed_before;
};

bool read_common(std::string_view text, common_side& side) {
    side.taken = 0;
    if (!read_common_element(text, side.start, side.weighed_before, side.element)) return false;
    assert(read_alike(side.element, text, side.start, side.weighed_before));
    count_weighing(side.element.end - side.start);
    return true;
}

// Both stand at element starts: compares the keys of the elements that
// read_common reads from both, as long as both are such, without the
// general reading.  Returns the side where the keys part there, with the
// member's key byte in `parting_byte`; 0 where the walk goes on at the
// cursors, which it moves: both at element starts again, or at an element
// that is no such one.
int compare_common_elements(std::string_view lead, weighing_cursor& lead_cursor,
                            std::string_view text, weighing_cursor& cursor,
                            unsigned char& parting_byte) {
    common_side theirs;
    common_side own;
    theirs.start = lead_cursor.position;
    theirs.weighed_before = lead_cursor.weighed_before;
    own.start = cursor.position;
    own.weighed_before = cursor.weighed_before;
    if (!read_common(lead, theirs)) return 0;
    if (!read_common(text, own)) return 0;
    for (;;) {
        const unsigned char lead_byte = theirs.element.codes[theirs.taken];
        const unsigned char own_byte = own.element.codes[own.taken];
        if (lead_byte != own_byte) {
            lead_cursor = {.position = theirs.start,
                           .taken = theirs.taken,
                           .weighed_before = theirs.weighed_before};
            cursor = {
                .position = own.start, .taken = own.taken, .weighed_before = own.weighed_before};
            parting_byte = own_byte;
            return own_byte < lead_byte ? -1 : 1;
        }
        const bool lead_done = ++theirs.taken == theirs.element.size;
        const bool own_done = ++own.taken == own.element.size;
        if (lead_done) {
            theirs.weighed_before |= theirs.element.weighed;
            theirs.start = theirs.element.end;
        }
        if (own_done) {
            own.weighed_before |= own.element.weighed;
            own.start = own.element.end;
        }
        // Both at element starts: the bytes may agree again from here.
        if ((lead_done && own_done) || (lead_done && !read_common(lead, theirs)) ||
            (own_done && !read_common(text, own))) {
            lead_cursor = {.position = theirs.start,
                           .taken = lead_done ? 0 : theirs.taken,
                           .weighed_before = theirs.weighed_before};
            cursor = {.position = own.start,
                      .taken = own_done ? 0 : own.taken,
                      .weighed_before = own.weighed_before};
            return 0;
        }
    }
}

}  // namespace

against_lead compare_with_lead(std::string_view lead, weighing_cursor lead_cursor,
                               std::string_view text, weighing_cursor cursor) {
    reading_element theirs;
    reading_element own;
    bool theirs_read = false;
    bool own_read = false;
    for (;;) {
        if (!theirs_read && !own_read && lead_cursor.taken == 0 && cursor.taken == 0) {
            if (pass_shared_text(lead, lead_cursor, text, cursor)) return {0, {}, {}, true, 0};
            pass_letters(lead, lead_cursor, text, cursor);
            const std::size_t from = cursor.position;
            unsigned char parting_byte = 0;
            const int side = compare_common_elements(lead, lead_cursor, text, cursor, parting_byte);
            if (side != 0) return {side, lead_cursor, cursor, false, parting_byte};
            if (cursor.position != from && lead_cursor.taken == 0 && cursor.taken == 0) continue;
        }
        if (!theirs_read) {
            theirs = read_counted(lead, lead_cursor.position, lead_cursor.weighed_before);
            theirs_read = true;
        }
        if (!own_read) {
            own = read_counted(text, cursor.position, cursor.weighed_before);
            own_read = true;
        }
        pass_shared_digits(lead, theirs, lead_cursor, text, own, cursor);
        const unsigned char lead_byte = key_byte_at(theirs, lead, lead_cursor.taken);
        const unsigned char own_byte = key_byte_at(own, text, cursor.taken);
        if (lead_byte != own_byte || own_byte == 0) {
            const int side = own_byte < lead_byte ? -1 : own_byte > lead_byte ? 1 : 0;
            return {side, lead_cursor, cursor, own_byte == 0, own_byte};
        }
        if (++lead_cursor.taken == theirs.key_size()) {
            lead_cursor = {.position = theirs.end,
                           .weighed_before = lead_cursor.weighed_before || theirs.weighed};
            theirs_read = false;
        }
        if (++cursor.taken == own.key_size()) {
            cursor = {.position = own.end, .weighed_before = cursor.weighed_before || own.weighed};
            own_read = false;
        }
    }
}

}  // namespace collation_detail
