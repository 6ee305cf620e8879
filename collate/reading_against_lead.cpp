#include "reading_against_lead.h"

#include <algorithm>
#include <cstddef>

#include "byte_blocks.h"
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
// at are the same too.

namespace collation_detail {
namespace {

// The last place from `start` (an element start) up to `limit` behind an
// element that ends with a letter that is no control word's name: a letter
// whose run of letters, seen from `start`, an even count of backslashes
// stands before.  From `start` the backslashes pair off, so an odd count
// leaves one that begins a control word.  `start` when there is none.
std::size_t last_letter_end(std::string_view text, std::size_t start, std::size_t limit) {
    std::size_t place = limit;
    while (place > start) {
        if (!is_ascii_letter(static_cast<unsigned char>(text[place - 1]))) {
            --place;
            continue;
        }
        std::size_t run = place - 1;
        while (run > start && is_ascii_letter(static_cast<unsigned char>(text[run - 1]))) --run;
        std::size_t backslashes = run;
        while (backslashes > start && text[backslashes - 1] == '\\') --backslashes;
        if ((run - backslashes) % 2 == 0) return place;
        place = backslashes;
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

// Both stand at element starts: passes the elements that they share byte
// for byte.  Returns whether they share all the rest, so that their keys
// are the same.
bool pass_shared_text(std::string_view lead, weighing_cursor& lead_cursor, std::string_view text,
                      weighing_cursor& cursor) {
    // Their states are the same: a weighed element came before exactly
    // where key bytes did.  But what a combining diaeresis weighs depends
    // on the byte before it, which they need not share.
    if (looks_back(lead.substr(lead_cursor.position)) || looks_back(text.substr(cursor.position)))
        return false;
    const std::size_t start = lead_cursor.position;
    const std::size_t rest = lead.size() - start;
    const std::size_t shared = shared_length(lead.data() + start, text.data() + cursor.position,
                                             std::min(rest, text.size() - cursor.position));
    count_weighing(shared);
    if (shared == rest && shared == text.size() - cursor.position) return true;
    // Behind the last byte they share the readings may look, so far.
    if (shared <= reading_lookahead) return false;
    const std::size_t end = last_letter_end(lead, start, start + shared - reading_lookahead);
    if (end == start) return false;
    lead_cursor.position = end;
    cursor.position += end - start;
    lead_cursor.weighed_before = cursor.weighed_before = true;  // a letter came
    return false;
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
            if (pass_shared_text(lead, lead_cursor, text, cursor)) return {0, {}, {}, true};
            pass_letters(lead, lead_cursor, text, cursor);
        }
        if (!theirs_read) {
            theirs = read_counted(lead, lead_cursor.position, lead_cursor.weighed_before);
            theirs_read = true;
        }
        if (!own_read) {
            own = read_counted(text, cursor.position, cursor.weighed_before);
            own_read = true;
        }
        const unsigned char lead_byte = key_byte_at(theirs, lead, lead_cursor.taken);
        const unsigned char own_byte = key_byte_at(own, text, cursor.taken);
        if (lead_byte != own_byte || own_byte == 0) {
            const int side = own_byte < lead_byte ? -1 : own_byte > lead_byte ? 1 : 0;
            return {side, lead_cursor, cursor, own_byte == 0};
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
