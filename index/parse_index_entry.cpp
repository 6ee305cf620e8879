// SPDX-License-Identifier: MIT
#include "parse_index_entry.h"

#include <array>
#include <optional>

namespace {

// Reads one index line in a single left-to-right scan that handles quotes, escapes and brace depth
// together and cuts a level off at each '!', at the first '|' or at the closing brace. Each level
// cut off is then split at its '@' and its parts checked for pairing braces. The results are views
// into the line, so the line's characters must outlive them. The brace, escape and unquoting
// helpers repeat the scan's quote and backslash rules on a single part, so a change to those rules
// has to be made in all of them alike.
constexpr char quote = '"';
constexpr char escape = '\\';
constexpr char level = '!';
constexpr char actual = '@';
constexpr char encapsulator = '|';

// The characters that the parse stops at; every other one only ends an
// escape.
constexpr std::array<bool, 256> special_characters = [] {
    std::array<bool, 256> special{};
    // The index goes through unsigned char because a plain char may be negative for bytes from
    // 0x80 up.
    for (char c : {quote, escape, level, actual, encapsulator, '{', '}'})
        special[static_cast<unsigned char>(c)] = true;
    return special;
}();

// Takes a level apart at its '@'.  A key or text whose braces do not pair
// on their own (makeindex counts braces across levels and '@') cannot be
// replaced or moved to another line; without braces (`has_braces` false)
// every part pairs.
std::variant<index_level, index_fault> split_level(std::string_view written, std::size_t actual_at,
                                                   bool has_braces) {
    if (written.empty()) return index_fault::empty_key;
    if (actual_at == std::string_view::npos) {
        if (has_braces && !braces_pair(written)) return index_fault::unbalanced_braces;
        // Both views start at the same address; callers compare the two data pointers to tell that
        // the level has no '@'.
        return index_level{written, written};
    }
    if (actual_at == 0) return index_fault::empty_key;
    if (actual_at + 1 == written.size()) return index_fault::empty_text;
    index_level split{written.substr(0, actual_at), written.substr(actual_at + 1)};
    // Each side must pair alone: «{a@b}» pairs as a whole, but gives «{a» and «b}» and is refused.
    if (has_braces && (!braces_pair(split.key) || !braces_pair(split.text)))
        return index_fault::unbalanced_braces;
    return split;
}

}  // namespace

bool braces_pair(std::string_view written) {
    int depth = 0;
    bool escaped = false;
    for (std::size_t position = 0; position < written.size(); ++position) {
        char c = written[position];
        if (c == quote && !escaped) {
            // Together with the loop's own increment this passes over the quoted character, so a
            // quoted brace or backslash has no effect.
            ++position;
            continue;
        }
        if (c == '{' && !escaped) ++depth;
        // Failing as soon as the depth drops below zero refuses «}{», whose counts alone would
        // match.
        if (c == '}' && !escaped && --depth < 0) return false;
        escaped = c == escape && !escaped;
    }
    return depth == 0;
}

bool escapes_next(std::string_view written, std::size_t position) {
    // The scan starts at the beginning because one backslash before `position` does not settle it:
    // it may itself be escaped or quoted. For position 2, «a\» gives true, while «\\» and «"\»
    // give false.
    bool escaped = false;
    for (std::size_t at = 0; at < position; ++at) {
        if (written[at] == quote && !escaped) {
            ++at;
            escaped = false;
            continue;
        }
        escaped = written[at] == escape && !escaped;
    }
    return escaped;
}

std::variant<parsed_index_entry, index_fault> parse_index_entry(std::string_view line,
                                                                std::size_t behind_mark) {
    parsed_index_entry entry;
    if (auto fault = parse_index_entry(line, behind_mark, entry)) return *fault;
    return entry;
}

std::optional<index_fault> parse_index_entry(std::string_view line, std::size_t behind_mark,
                                             parsed_index_entry& entry) {
    std::size_t position = behind_mark;
    while (position < line.size() && (line[position] == ' ' || line[position] == '\t')) ++position;
    if (position == line.size() || line[position] != '{') return index_fault::no_argument;

    // The caller may pass the same `entry` for line after line, so the count starts again; slots
    // at or beyond `level_count` can still hold views from an earlier line.
    entry.level_count = 0;
    entry.levels_begin = position + 1;
    std::size_t level_begin = entry.levels_begin;
    std::size_t actual_at = std::string_view::npos;  // in the current level
    std::size_t encapsulator_at = std::string_view::npos;
    bool has_braces = false;  // in the current level, quoted or escaped ones too
    // Closes the level running from `level_begin` to `end` and resets the per-level state. In
    // «{b@B!c|see}» the '!' at 4 closes «b@B» from 1, its '@' at 2 becoming offset 1; the next
    // level then begins at 5.
    auto end_level = [&](std::size_t end) -> std::optional<index_fault> {
        if (entry.level_count == entry.levels.size()) return index_fault::too_many_levels;
        std::string_view written = line.substr(level_begin, end - level_begin);
        auto split = split_level(
            written, actual_at == std::string_view::npos ? actual_at : actual_at - level_begin,
            has_braces);
        if (auto* fault = std::get_if<index_fault>(&split)) return *fault;
        entry.levels[entry.level_count++] = std::get<index_level>(split);
        level_begin = end + 1;
        actual_at = std::string_view::npos;
        has_braces = false;
        return std::nullopt;
    };

    // An escape makes the quote and braces after it plain characters, but
    // not the level, actual and encapsulator characters: makeindex reads
    // those wherever they stand.
    int depth = 0;
    bool escaped = false;
    for (;;) {
        std::size_t next = position + 1;
        while (next < line.size() && !special_characters[static_cast<unsigned char>(line[next])])
            ++next;
        // Any ordinary character passed over uses up a pending escape, so in «\a"!» the quote
        // still quotes the '!'.
        if (next > position + 1) escaped = false;
        position = next - 1;
        if (position + 1 >= line.size()) return index_fault::unbalanced_braces;
        char c = line[++position];
        if (c == quote && !escaped) {
            if (position + 1 >= line.size()) return index_fault::unbalanced_braces;
            ++position;
            // Quoted braces set the flag too: it only decides whether `braces_pair` has to run,
            // and that function does the exact count. Behind the encapsulator no level is
            // affected.
            if (line[position] == '{' || line[position] == '}')
                has_braces |= encapsulator_at == std::string_view::npos;
            continue;
        }
        if (c == escape && !escaped) {
            escaped = true;
            continue;
        }
        if ((c == '{' || c == '}') && !(c == '}' && !escaped && depth == 0))
            has_braces |= encapsulator_at == std::string_view::npos;
        if (c == '{' && !escaped) {
            ++depth;
        } else if (c == '}' && !escaped) {
            // The brace at depth zero closes the entry; what follows it, such as the page, is not
            // examined.
            if (depth == 0) break;
            --depth;
        } else if (encapsulator_at != std::string_view::npos) {
            if (c == encapsulator) return index_fault::second_encapsulator;
        } else if (c == level) {
            // The depth is not consulted, so a '!' inside braces also ends the level, and «{a!b}»
            // fails on its first part «{a».
            if (auto fault = end_level(position)) return *fault;
        } else if (c == actual) {
            if (actual_at != std::string_view::npos) return index_fault::second_actual;
            actual_at = position;
        } else if (c == encapsulator) {
            // The last level is closed only after the loop, so a second '|' or a missing closing
            // brace is reported before a fault in that level.
            encapsulator_at = position;
        }
        escaped = false;
    }
    entry.levels_end = encapsulator_at == std::string_view::npos ? position : encapsulator_at;
    return end_level(entry.levels_end);
}

unquoted_text unquote(std::string_view written) {
    unquoted_text unquoted;
    unquoted.text.reserve(written.size());
    unquoted.starts.reserve(written.size());
    bool escaped = false;
    for (std::size_t position = 0; position < written.size(); ++position) {
        unquoted.starts.push_back(position);
        char c = written[position];
        // A quote at the very end has nothing to quote and is kept as an ordinary character.
        // Otherwise «"!a» becomes «!a» with starts 0 and 2.
        if (c == quote && !escaped && position + 1 < written.size()) {
            c = written[++position];  // a quoted backslash escapes nothing
            escaped = false;
        } else {
            escaped = c == escape && !escaped;
        }
        unquoted.text += c;
    }
    unquoted.ends_escaping = escaped;
    return unquoted;
}
