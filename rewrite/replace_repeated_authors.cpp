// SPDX-License-Identifier: MIT
#include "rewrite/rewrite.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "author_as_written.h"
#include "author_groups.h"
#include "collate/collate.h"

namespace {

// 1 for each character that the author comparison keeps, 0 for the markup
// that weighs nothing in the sort, but for the braces, which delimit the
// author groups.
std::array<unsigned char, 256> make_author_kept_table() {
    std::array<unsigned char, 256> kept{};
    for (int byte = 0; byte < 256; ++byte) {
        auto character = static_cast<unsigned char>(byte);
        kept[byte] = is_weightless(character) > 0 && character != '{' && character != '}' ? 0 : 1;
    }
    return kept;
}

const std::array<unsigned char, 256> author_kept_table = make_author_kept_table();

// Made when first needed, by a long chunk of a long author, which pays for
// it.
const kept_byte_pairs& author_kept_pairs() {
    static const kept_byte_pairs pairs(author_kept_table);
    return pairs;
}

// Gathers the characters of `text` from `at` up to `end` that are not
// author neutral into `kept`, until it holds `wanted`; moves `at` behind the
// last byte read and returns how many it holds.  Each byte is stored, and
// counted only when it is kept, so the markup costs no branch; the position
// is held apart from the stores, which could otherwise alias it.  Where both
// bounds are far, sixteen bytes are read at once (or two looked up at once
// where the processor cannot).
constexpr std::size_t squeezed_chunk = 1024;
constexpr std::size_t far_bounds = 16;
inline std::size_t squeeze(std::string_view text, std::size_t& at, std::size_t end, char* kept,
                           std::size_t wanted) {
    const char* const bytes = text.data();
    std::size_t from = at;
    std::size_t count = 0;
    if (std::min(end - from, wanted) >= far_bounds) {
        count = author_kept_pairs().gather_blocks(bytes, from, end, kept, wanted);
    }
    for (; end - from >= 8 && wanted - count >= 8; from += 8) {
        for (int i = 0; i < 8; ++i) {
            char character = bytes[from + i];
            kept[count] = character;
            count += author_kept_table[static_cast<unsigned char>(character)];
        }
    }
    for (; from < end && count < wanted; ++from) {
        char character = bytes[from];
        kept[count] = character;
        count += author_kept_table[static_cast<unsigned char>(character)];
    }
    at = from;
    return count;
}

// What one comparison leaves known of the entry that the next one takes up:
// the previous entry, whose author, when it repeated, is the one just
// compared, its group end where the comparison stopped in it, and its kept
// characters those gathered, where they fit here.  A run of one author
// spelled with other markup on every line is so gathered once a line.
constexpr std::size_t differs = std::string_view::npos;
struct author_memory {
    std::size_t end = differs;  // where its author groups end; npos: not known
    std::size_t length = 0;     // of `kept`
    bool held = false;          // `kept` holds its author's kept characters
    char kept[4096];
};

// Where `entry`'s author groups end when it repeats the author of
// `previous`, and else npos: both agree, with the author-neutral characters
// left out, from their first characters through the entry's second group
// end.  Then the previous entry's groups end where the comparison stopped
// in it, as its braces agree with the entry's.  Where both hold the same
// bytes they agree whatever is neutral, so those stretches are compared
// eight bytes at a time; elsewhere the characters that count are gathered
// from both in chunks, and the chunks compared, or from the previous entry
// alone when `memory` holds the entry's.  Nothing behind the entry's author
// is read.  `memory` is what is known of the entry, and becomes what is
// known of the previous one.
std::size_t same_author(std::string_view entry, std::string_view previous, author_memory& memory) {
    const bool known = memory.end != differs;
    const std::size_t author_end = known ? memory.end : find_author_end(entry);
    const bool held = known && memory.held;
    memory.end = differs;
    if (author_end == entry.size()) return differs;
    const std::size_t end = author_end + 1;
    std::size_t in_entry = 0;
    std::size_t in_previous = 0;
    if (shared_length(entry.data(), previous.data(), std::min(end, previous.size())) == end) {
        // The same bytes: what was known of the entry holds of the previous.
        memory.end = author_end;
        memory.held = held;
        return author_end;
    }
    char theirs[squeezed_chunk];
    if (held) {
        for (std::size_t count = 0; count < memory.length;) {
            std::size_t wanted = std::min(squeezed_chunk, memory.length - count);
            if (squeeze(previous, in_previous, previous.size(), theirs, wanted) != wanted ||
                std::memcmp(memory.kept + count, theirs, wanted) != 0)
                return differs;
            count += wanted;
        }
        memory.end = in_previous - 1;
        return author_end;
    }
    char own[squeezed_chunk];
    for (;;) {
        std::size_t common = shared_length(entry.data() + in_entry, previous.data() + in_previous,
                                           std::min(end - in_entry, previous.size() - in_previous));
        in_entry += common;
        in_previous += common;
        if (in_entry == end) break;
        std::size_t count = squeeze(entry, in_entry, end, own, squeezed_chunk);
        if (squeeze(previous, in_previous, previous.size(), theirs, count) != count ||
            std::memcmp(own, theirs, count) != 0)
            return differs;
    }
    // The entry's kept characters are gathered once more, to be compared with
    // the entry before the previous one, which likely repeats them too.
    std::size_t at = 0;
    memory.length = squeeze(entry, at, end, memory.kept, sizeof memory.kept);
    memory.held = at == end;
    memory.end = in_previous - 1;
    return author_end;
}

// Rewrites the entry where it stands, its author groups ending at
// `second_group_end`, its NUL moved behind the new text, and returns the new
// entry.
std::span<char> replace_author_groups(std::span<char> entry, std::size_t second_group_end) {
    std::string_view text(entry.data(), entry.size());
    std::size_t first_brace = text.find('{');

    constexpr std::string_view replacement = kill_name;
    std::size_t rest = second_group_end + 1;
    std::size_t rest_length = entry.size() - rest;  // the NUL moves along
    std::size_t rest_to = first_brace + 1 + replacement.size();
    assert(rest_to <= rest + most_added_by_replacing);
    std::memmove(entry.data() + rest_to, entry.data() + rest, rest_length + 1);
    std::memcpy(entry.data() + first_brace + 1, replacement.data(), replacement.size());
    return {entry.data(), rest_to + rest_length};
}

// Under -d: where an entry's author groups end (npos where it has none),
// whether its spelling keeps the characters that count as written, and the
// spelling itself, with the author groups' own braces kept, once needed.
struct spelled_author {
    std::size_t end = differs;
    bool as_written = false;
    bool spelled = false;  // `spelling` and `has_groups` are made
    std::string spelling;
    bool has_groups = false;  // the spelled author has author groups of its own
};

spelled_author read_author(std::string_view entry) {
    author_reach reach = find_author_as_written(entry);
    spelled_author author;
    if (reach.end == entry.size()) return author;
    author.end = reach.end;
    author.as_written = reach.as_written;
    return author;
}

// Spells the author of `entry`, which `author` is of, where it is not yet.
void spell_author(spelled_author& author, std::string_view entry) {
    if (author.spelled || author.end == differs) return;
    constexpr int author_group_depth = 2;
    author.spelling = spell_as_read(entry.substr(0, author.end + 1), author_group_depth);
    author.has_groups = find_author_end(author.spelling) != author.spelling.size();
    author.spelled = true;
}

// Whether the spelled author has author groups: an author spelled as
// written keeps those it has.
bool has_spelled_groups(spelled_author& author, std::string_view entry) {
    if (author.end == differs) return false;
    if (author.as_written) return true;
    spell_author(author, entry);
    return author.has_groups;
}

// Whether `previous` begins with the bytes of `entry` through `end`, where
// the entry's author groups end: its author is then the same text.
bool has_same_author_bytes(std::string_view entry, std::string_view previous, std::size_t end) {
    return end != differs && previous.size() > end &&
           shared_length(entry.data(), previous.data(), end + 1) == end + 1;
}

// Under -d: where the entry's author groups end when both authors, spelled
// as read, agree as same_author compares; else npos.  Two authors spelled as
// written are compared as written, with `written`, what is known of the
// entry as written, and else their spellings, with `spelled`, what is known
// of the entry's spelling; each becomes what is known of the previous entry
// so, and the other is forgotten.
std::size_t same_author_as_read(spelled_author& entry, std::string_view entry_text,
                                spelled_author& previous, std::string_view previous_text,
                                author_memory& written, author_memory& spelled) {
    if (entry.end == differs || previous.end == differs) {
        written.end = spelled.end = differs;
        return differs;
    }
    if (entry.as_written && previous.as_written) {
        spelled.end = differs;
        if (written.end == differs) {
            written.end = entry.end;
            written.held = false;
        }
        return same_author(entry_text, previous_text, written);
    }
    written.end = differs;
    spell_author(entry, entry_text);
    spell_author(previous, previous_text);
    if (same_author(entry.spelling, previous.spelling, spelled) == differs) return differs;
    return entry.end;
}

}  // namespace

void replace_repeated_authors(std::vector<std::span<char>>& entries, bool as_read) {
    constexpr std::size_t asked_ahead = 1024;
    auto text = [](std::span<char> entry) { return std::string_view(entry.data(), entry.size()); };
    // Backwards, so that each entry is compared with its predecessor as it
    // stood before any replacement.
    author_memory memory;
    // Under -d each author is read once, as the previous entry's, and then
    // compared again as the entry's; `spelled_memory` is of the spellings.
    author_memory spelled_memory;
    spelled_author author;
    if (as_read && entries.size() > 1) author = read_author(text(entries.back()));
    for (std::size_t slot = entries.size(); slot-- > 1;) {
        std::string_view entry = text(entries[slot]);
        std::string_view previous = text(entries[slot - 1]);
        // The entry compared next: a long author is read from its start.
        if (slot >= 2)
            ask_for_bytes(entries[slot - 2].data(),
                          std::min(entries[slot - 2].size(), asked_ahead));
        std::size_t author_end = differs;
        if (as_read && has_same_author_bytes(entry, previous, author.end)) {
            // Spelled alike, as the entry's author stands for the previous
            // one's too: the same author where the spelling has its groups.
            author_end = has_spelled_groups(author, entry) ? author.end : differs;
        } else if (as_read) {
            spelled_author previous_author = read_author(previous);
            author_end = same_author_as_read(author, entry, previous_author, previous, memory,
                                             spelled_memory);
            author = std::move(previous_author);
        } else {
            author_end = same_author(entry, previous, memory);
        }
        if (author_end != differs) entries[slot] = replace_author_groups(entries[slot], author_end);
    }
}
