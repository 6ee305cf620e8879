// SPDX-License-Identifier: MIT
#include "reading_against_lead.h"

#include <algorithm>
#include <array>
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
            // Eight bytes at a time, for long runs.
            std::size_t run = place - 1;
            while (run - start >= 8) {
                const std::uint64_t block = load_block(text.data() + run - 8);
                if ((letter ? bytes_between(block | 0x2020202020202020u, 'a', 'z')
                            : bytes_between(block, '0', '9')) != top_bits)
                    break;
                run -= 8;
            }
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

// The element at `position`, by read_common_element where it is one of
// those, as most are.
reading_element read_counted(std::string_view text, std::size_t position, bool weighed_before) {
    reading_element element;
    common_element common;
    if (read_common_element(text, position, weighed_before, common)) {
        assert(read_alike(common, text, position, weighed_before));
        element.weighed = common.weighed;
        element.size = common.size;
        std::copy(common.codes, common.codes + common.size, element.codes);
        element.end = common.end;
        element.reach = common.reach;
    } else {
        element = read_element(text, position, weighed_before);
    }
    count_weighing(element.end - position);
    return element;
}

unsigned char key_byte_at(const reading_element& element, std::string_view text, std::size_t at) {
    return at < element.key_size() ? element.key_byte(text, at) : 0;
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

// After a double quote: the first key byte of what it marks, and the
// second; 0 where it marks no umlaut's letter, nor s or z (read_marked_piece).
constexpr std::array<unsigned char, 256> make_quoted_keys(bool second) {
    std::array<unsigned char, 256> keys{};
    for (int c = 0; c < 256; ++c) {
        const auto letter = static_cast<unsigned char>(c);
        if (takes_umlaut(letter)) keys[c] = second ? letter_keys['e'] : letter_keys[c];
        if (letter == 's' || letter == 'z' || letter == 'S' || letter == 'Z')
            keys[c] = letter_keys['s'];
    }
    return keys;
}

constexpr std::array<unsigned char, 256> quoted_firsts = make_quoted_keys(false);
constexpr std::array<unsigned char, 256> quoted_seconds = make_quoted_keys(true);

// The first two key bytes from `at`, an element start, where they are those
// of whole elements of the kinds that notations of one text differ in: two
// letters, an umlaut as «"a» or «\"a», «"s» «"z»; and where those end.
// `first` is 0 where the elements are others, or too near the line's end.
struct key_pair {
    unsigned char first;
    unsigned char second;
    std::size_t end;
};

// Without a branch on which notation it is, for where notations differ they
// are mostly as random as the text: «\"a» is read as the «"a» in it, and a
// double quote and a letter are told apart by masks.
inline key_pair read_key_pair(const unsigned char* bytes, std::size_t size, std::size_t at) {
    if (size - at < 3) return {0, 0, at};
    const std::size_t marked =
        at + ((bytes[at] == '\\') & (bytes[at + 1] == '"') & takes_umlaut(bytes[at + 2]));
    const unsigned char c = bytes[marked];
    const unsigned char next = bytes[marked + 1];
    const auto quote = static_cast<unsigned char>(-static_cast<int>(c == '"'));
    const auto two_letters = static_cast<unsigned char>(-static_cast<int>(letter_keys[next] != 0));
    // A double quote has no letter key.
    return {
        static_cast<unsigned char>((quoted_firsts[next] & quote) | (letter_keys[c] & two_letters)),
        static_cast<unsigned char>((quoted_seconds[next] & quote) | (letter_keys[next] & ~quote)),
        marked + 2};
}

// Behind the last weighed piece from `start` up to `end` (last_piece_end):
// mostly a letter whose run begins in the eight bytes before `end`, behind
// no backslash, or at `start`, found from one block.
std::size_t last_piece_end_fast(std::string_view text, std::size_t start, std::size_t end) {
    if constexpr (std::endian::native == std::endian::little) {
        if (end >= 8) {
            // The block's bytes before `start` count as no letters.
            const std::size_t outside = 8 - std::min<std::size_t>(end - start, 8);
            const std::uint64_t before = (std::uint64_t{1} << (8 * outside)) - 1;
            // Without their top bits, which a byte from 128 up would carry
            // into the next, and which rule those bytes out after.
            const std::uint64_t block = load_block(text.data() + end - 8);
            const std::uint64_t letters =
                bytes_between((block | 0x2020202020202020u) & ~top_bits, 'a', 'z') & ~block &
                ~before;
            const std::uint64_t others = (~letters & top_bits) | (before & top_bits);
            if ((letters >> 63) != 0 && others != 0) {
                const std::size_t run = end - 8 + (63 - std::countl_zero(others)) / 8 + 1;
                if (run == start || text[run - 1] != '\\') return end;
            }
        }
    }
    return last_piece_end(text, start, end);
}

// Where the walk over the text that reads alike stops.
struct common_walk {
    int side;                    // where the keys part: -1 or 1; 0 where they do not there
    bool same;                   // the keys are the same to their ends
    unsigned char parting_byte;  // the member's key byte where they part
};

// Both stand at element starts: passes the elements that they share byte
// for byte, and compares the keys of the elements that read_common_element
// reads where the bytes differ, as long as both are such, without the
// general reading; then the bytes may agree again.  Moves the cursors to
// where the keys part, or to where the general reading goes on: at an
// element that is no such one in either, the other perhaps within one.
common_walk walk_common_text(std::string_view lead, weighing_cursor& lead_cursor,
                             std::string_view text, weighing_cursor& cursor) {
    const auto* const lead_bytes = reinterpret_cast<const unsigned char*>(lead.data());
    const auto* const own_bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = lead_cursor.position;
    std::size_t own_at = cursor.position;
    bool weighed_before = lead_cursor.weighed_before;  // the same in both where they agree
    bool own_weighed_before = cursor.weighed_before;
    auto stop = [&](std::size_t lead_taken, std::size_t own_taken) {
        lead_cursor = {.position = at, .taken = lead_taken, .weighed_before = weighed_before};
        cursor = {.position = own_at, .taken = own_taken, .weighed_before = own_weighed_before};
        return common_walk{0, false, 0};
    };
    for (;;) {
        // Their states are the same: a weighed element came before exactly
        // where key bytes did.  But what a combining diaeresis weighs depends
        // on the byte before it, which they need not share.
        if ((at < lead.size() && lead_bytes[at] == 0xCC && looks_back(lead.substr(at))) ||
            (own_at < text.size() && own_bytes[own_at] == 0xCC && looks_back(text.substr(own_at))))
            return stop(0, 0);
        const std::size_t rest = lead.size() - at;
        const std::size_t own_rest = text.size() - own_at;
        const std::size_t shared =
            agreeing_length(lead_bytes + at, own_bytes + own_at, std::min(rest, own_rest));
        count_weighing(shared);
        if (shared == rest && shared == own_rest) return {0, true, 0};
        const std::size_t end = shared == 0 ? at : last_piece_end_fast(lead, at, at + shared);
        if (end != at) {
            own_at += end - at;
            at = end;
            weighed_before = own_weighed_before = true;  // a weighed piece came
        }
        // Most often another notation of the same: two key bytes each, or
        // the same blank and then those, a word break in both.
        const std::size_t seam =
            at < lead.size() && own_at < text.size() && lead_bytes[at] == own_bytes[own_at] &&
                    weighed_before && own_weighed_before &&
                    (lead_bytes[at] == ' ' || lead_bytes[at] == '-' || lead_bytes[at] == '~')
                ? 1
                : 0;
        const key_pair lead_pair = read_key_pair(lead_bytes, lead.size(), at + seam);
        if (lead_pair.first != 0) {
            const key_pair own_pair = read_key_pair(own_bytes, text.size(), own_at + seam);
            if (own_pair.first == lead_pair.first && own_pair.second == lead_pair.second) {
                count_weighing(lead_pair.end - at + own_pair.end - own_at);
                at = lead_pair.end;
                own_at = own_pair.end;
                weighed_before = own_weighed_before = true;
                continue;
            }
        }
        common_element theirs;
        common_element own;
        if (!read_common_element(lead, at, weighed_before, theirs) ||
            !read_common_element(text, own_at, own_weighed_before, own))
            return stop(0, 0);
        assert(read_alike(theirs, lead, at, weighed_before));
        assert(read_alike(own, text, own_at, own_weighed_before));
        count_weighing(theirs.end - at + own.end - own_at);
        std::size_t taken = 0;
        std::size_t own_taken = 0;
        for (;;) {
            const unsigned char lead_byte = theirs.codes[taken];
            const unsigned char own_byte = own.codes[own_taken];
            if (lead_byte != own_byte) {
                stop(taken, own_taken);
                return {own_byte < lead_byte ? -1 : 1, false, own_byte};
            }
            const bool lead_done = ++taken == theirs.size;
            const bool own_done = ++own_taken == own.size;
            if (lead_done) {
                weighed_before |= theirs.weighed;
                at = theirs.end;
                taken = 0;
            }
            if (own_done) {
                own_weighed_before |= own.weighed;
                own_at = own.end;
                own_taken = 0;
            }
            // Both at element starts: the bytes may agree again from here.
            if (lead_done && own_done) break;
            if (lead_done && !read_common_element(lead, at, weighed_before, theirs))
                return stop(0, own_taken);
            if (own_done && !read_common_element(text, own_at, own_weighed_before, own))
                return stop(taken, 0);
            if (lead_done) {
                assert(read_alike(theirs, lead, at, weighed_before));
                count_weighing(theirs.end - at);
            } else {
                assert(read_alike(own, text, own_at, own_weighed_before));
                count_weighing(own.end - own_at);
            }
        }
    }
}

}  // namespace

against_lead compare_with_lead(std::string_view lead, weighing_cursor lead_cursor,
                               std::string_view text, weighing_cursor cursor,
                               const reading_element* lead_element) {
    reading_element theirs;
    reading_element own;
    bool theirs_read = lead_element != nullptr;
    if (theirs_read) theirs = *lead_element;
    bool own_read = false;
    for (;;) {
        if (!theirs_read && !own_read && lead_cursor.taken == 0 && cursor.taken == 0) {
            const common_walk walk = walk_common_text(lead, lead_cursor, text, cursor);
            if (walk.same) return {0, {}, {}, true, 0};
            if (walk.side != 0) return {walk.side, lead_cursor, cursor, false, walk.parting_byte};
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
