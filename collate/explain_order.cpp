// SPDX-License-Identifier: MIT
// -x and -c: what the order makes of a line and what decides between two,
// from the keys the sort ranks by, level by level as the sort takes them.
#include <algorithm>
#include <cassert>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collate/collate.h"
#include "rank_entries.h"
#include "shown_units.h"

using collation_detail::compare_level_keys;
using collation_detail::key_difference;
using collation_detail::read_shown_units;
using collation_detail::shown_unit;
using collation_detail::unit_kind;
using collation_detail::write_level_key;

namespace {

// The levels of each weighing, in the order the sort takes them: the
// first, and under -d the spelling and the bytes, as order_level counts them.
std::span<const rank_by> levels_of(line_weighing weighing) {
    // Static because the returned span only points at the array; an automatic array would be gone
    // once the function returns.
    static constexpr rank_by plain[] = {rank_by::plain};
    static constexpr rank_by utf8[] = {rank_by::utf8};
    // The positions are part of the contract: decide_order casts the index of the deciding level
    // to order_level, so these three must stay in the order first, spelling, bytes. With the bytes
    // as the last level, a tie on all three means identical lines.
    static constexpr rank_by reading[] = {rank_by::reading, rank_by::utf8, rank_by::raw_bytes};
    switch (weighing) {
        case line_weighing::plain:
            return plain;
        case line_weighing::utf8:
            return utf8;
        case line_weighing::reading:
            break;
    }
    return reading;
}

// The span is taken by value, so dropping the breaks at its end shortens only this view and leaves
// the caller's units alone.
std::string join_texts(std::span<const shown_unit> units) {
    // A field break that ends the stretch stands before a field not shown.
    while (!units.empty() && units.back().kind == unit_kind::field_break)
        units = units.first(units.size() - 1);
    std::string text;
    for (const shown_unit& unit : units) text += unit.text;
    // Reached with no text both for an empty stretch and for one that held nothing but field
    // breaks.
    return text.empty() ? "(empty)" : text;
}

// The units of fields `from` to `to`.
std::string show_fields(const std::vector<shown_unit>& units, std::size_t from, std::size_t to) {
    // Both scans rely on field numbers that never fall along the units. With fields 0 0 1 2 and
    // from = to = 1, first stops at 2 and last at 3, so one unit is shown. A field without units
    // gives first == last, hence "(empty)".
    std::size_t first = 0;
    while (first < units.size() && units[first].field < from) ++first;
    std::size_t last = first;
    while (last < units.size() && units[last].field <= to) ++last;
    return join_texts(std::span(units).subspan(first, last - first));
}

// Which unit the key byte `at` belongs to, and which of its bytes it is;
// units.size() behind the last.
struct unit_place {
    std::size_t unit;
    // Indexes the unit's key and its key_shown alike.
    std::size_t offset;
};

// Walks the units and takes each key's length off `at` until the rest falls inside one. With keys
// of 2, 1 and 3 bytes, at = 4 becomes 2, then 1, which gives unit 2, offset 1. A unit with an
// empty key is never chosen, as no offset is below 0.
unit_place place_of(const std::vector<shown_unit>& units, std::size_t at) {
    for (std::size_t unit = 0; unit < units.size(); ++unit) {
        if (at < units[unit].key.size()) return {unit, at};
        at -= units[unit].key.size();
    }
    return {units.size(), 0};
}

std::string what_is_at(const std::vector<shown_unit>& units, unit_place place) {
    // Must come before the lookup: a place behind the last unit has no element in `units`.
    if (place.unit == units.size()) return "end of line";
    return units[place.unit].key_shown[place.offset];
}

// Where the lines part, shown as the order reads them: the field in which
// the last shared unit stands through the one in which they part.
std::string show_parting(const std::vector<shown_unit>& units, unit_place place) {
    // Without this return, size() - 1 below would wrap round to a huge index.
    if (units.empty()) return "(empty)";
    // A line that ends where the other goes on is shown by its last unit.
    std::size_t at = std::min(place.unit, units.size() - 1);
    // Starting from the unit before the parting keeps the context when the lines part at the start
    // of a field: parting at the first unit of field 1 shows the last shared unit's field 0 as
    // well.
    std::size_t before = place.unit == 0 ? 0 : std::min(place.unit - 1, units.size() - 1);
    return show_fields(units, units[before].field, units[at].field);
}

// Under -d, where a later level parts the lines: the field of the -d
// reading that the parting byte stands in, as it reads, or for the bytes as
// it is written.
std::string show_reading_field(std::string_view line, const std::vector<shown_unit>& units,
                               unit_place place, rank_by level) {
    // Units of the spelling and the bytes are not those of the -d reading, so the place is carried
    // over as a byte offset in the line, and the line's end stands for a place behind the last
    // unit.
    std::size_t source = place.unit < units.size() ? units[place.unit].start : line.size();
    std::vector<shown_unit> elements = read_shown_units(line, rank_by::reading);
    if (elements.empty()) return "(empty)";
    // Finds the last element that starts at or before the offset: with starts 2, 5, 9 and offset
    // 6, element 1. An offset before the first start stays with element 0.
    std::size_t element = 0;
    while (element + 1 < elements.size() && elements[element + 1].start <= source) ++element;
    std::size_t field = elements[element].field;
    if (level != rank_by::raw_bytes) return show_fields(elements, field, field);
    // Start at the far end and end at 0 form an inverted range, so a field with no unit but its
    // break runs neither loop below and reads "(empty)".
    std::size_t start = line.size();
    std::size_t end = 0;
    for (const shown_unit& unit : elements) {
        if (unit.field != field || unit.kind == unit_kind::field_break) continue;
        start = std::min(start, unit.start);
        end = std::max(end, unit.end);
    }
    // The braces and blanks before the field's first element are the seam's.
    while (start < end && (line[start] == '{' || line[start] == '}' || line[start] == ' ')) ++start;
    std::string text;
    for (std::size_t at = start; at < end; ++at) {
        auto c = static_cast<unsigned char>(line[at]);
        // Bytes from 128 up are copied as they are, which keeps a UTF-8 sequence whole; the ASCII
        // ones go through show_character.
        text += c < 0x80 ? collation_detail::show_character(c) : std::string(1, line[at]);
    }
    return text.empty() ? "(empty)" : text;
}

#ifndef NDEBUG
// place_of counts key bytes through the units, so its answer holds only while the units' keys,
// joined, are exactly the key that was compared.
bool units_make_key(const std::vector<shown_unit>& units, const std::string& key) {
    std::string joined;
    for (const shown_unit& unit : units) joined += unit.key;
    return joined == key;
}
#endif

std::string relation(int order) {
    return order < 0 ? " < " : order > 0 ? " > " : " = ";
}

// Reads both lines again into units for the deciding level and looks up the differing key byte in
// each. Expects a difference whose order is not 0; decide_order calls it for no other.
std::string explain_level(std::string_view first, std::string_view second, line_weighing weighing,
                          std::size_t level_index, rank_by level, key_difference difference) {
    std::vector<shown_unit> first_units = read_shown_units(first, level);
    std::vector<shown_unit> second_units = read_shown_units(second, level);
    assert(units_make_key(first_units, write_level_key(first, level)));
    assert(units_make_key(second_units, write_level_key(second, level)));
    // One key offset serves both lines, but each needs its own lookup: the same key bytes may be
    // divided into units differently, and the shorter key may end there.
    unit_place first_place = place_of(first_units, difference.at);
    unit_place second_place = place_of(second_units, difference.at);
    std::string words;
    // The first level already works on the -d elements, so only the later levels need the detour
    // through the reading.
    if (weighing == line_weighing::reading && level_index > 0) {
        words = show_reading_field(first, first_units, first_place, level) +
                relation(difference.order) +
                show_reading_field(second, second_units, second_place, level);
    } else {
        words = show_parting(first_units, first_place) + relation(difference.order) +
                show_parting(second_units, second_place);
    }
    std::string a = what_is_at(first_units, first_place);
    std::string b = what_is_at(second_units, second_place);
    if (weighing != line_weighing::reading)
        return words + ": " + a + relation(difference.order) + b;
    if (level_index == 0)
        return words + ": " + a + (difference.order < 0 ? " before " : " after ") + b;
    // Only levels 1 and 2 of the -d order get this far.
    std::string equal = level_index == 1 ? "equal at the first level; "
                                         : "equal at the first level and in the spelling; ";
    std::string where = level_index == 1 ? " in the spelling" : " in the bytes";
    return words + ": " + equal + a + relation(difference.order) + b + where;
}

}  // namespace

// These texts are written by hand and not derived from levels_of, so a change to the levels or
// ranks has to be repeated here.
std::vector<std::string> describe_order(line_weighing weighing) {
    switch (weighing) {
        case line_weighing::plain:
            return {
                "order: letter by letter (without -u and -d): signs, then a A b B ... z Z, then "
                "digits; bytes from 128 up first;",
                "\"a and \\\"a weigh as ae (\"s as ss), markup (blank ' - @ \\ ^ ` { } ~) "
                "nothing, a hidden key {KEY}@ as KEY where it stands",
                "under each line: the characters it weighs as; between two lines: where they "
                "part"};
        case line_weighing::utf8:
            return {
                "order: -u, letter by letter on each line's sort form: UTF-8 letters written "
                "out (\xc3\xbc as ue, \xc3\x9f as ss, \xc3\xa9 as e),",
                "then as without -u: \"a and \\\"a as ae, markup nothing, signs, a A b B ... z "
                "Z, digits; a hidden key {KEY}@ as KEY",
                "under each line: the characters it weighs as; between two lines: where they "
                "part"};
        case line_weighing::reading:
            break;
    }
    return {
        "order: -d, element by element: end of line < field break | < word break < signs < "
        "numbers (by value) < letters (without case);",
        "lines equal so by their spelling (their -u weights), and lines equal so by their "
        "bytes; a hidden key {KEY}@ reads as KEY",
        "under each line: its elements; between two lines: where they part, and at which level"};
}

// Shows the first level alone, so under -d two lines with the same text here may still be parted
// by their spelling or bytes. An empty result stays empty, without the "(empty)" of the reasons.
std::string show_line_key(std::string_view line, line_weighing weighing) {
    std::vector<shown_unit> units = read_shown_units(line, levels_of(weighing).front());
    std::string text;
    for (const shown_unit& unit : units) text += unit.text;
    return text;
}

// Takes the same levels and key comparison as decide_order and must stay in step with it. Keys of
// a later level are written only when the earlier ones tie.
int compare_in_order(std::string_view first, std::string_view second, line_weighing weighing) {
    for (rank_by level : levels_of(weighing)) {
        key_difference difference = compare_level_keys(write_level_key(first, level),
                                                       write_level_key(second, level), level);
        if (difference.order != 0) return difference.order;
    }
    return 0;
}

order_decision decide_order(std::string_view first, std::string_view second,
                            line_weighing weighing) {
    std::span<const rank_by> levels = levels_of(weighing);
    for (std::size_t index = 0; index < levels.size(); ++index) {
        rank_by level = levels[index];
        key_difference difference = compare_level_keys(write_level_key(first, level),
                                                       write_level_key(second, level), level);
        if (difference.order == 0) continue;
        return {difference.order, static_cast<order_level>(index),
                explain_level(first, second, weighing, index, level, difference)};
    }
    // Every level has tied. Under -d that includes the raw bytes, so the lines are identical;
    // otherwise they may still differ, as in markup that weighs nothing, and their places come
    // from the sort's own handling of equal entries.
    std::string words = show_line_key(first, weighing) + " = " + show_line_key(second, weighing);
    if (weighing == line_weighing::reading)
        return {0, order_level::none, words + ": the same bytes"};
    return {0, order_level::none, words + ": the same weights, in the order the sort leaves them"};
}
