// SPDX-License-Identifier: MIT
// German order of entry lines.
//
// Lines compare character by character by a fixed rank: punctuation and other
// signs first, then the letters with each lower-case letter directly before its
// upper-case partner (a A b B ... z Z), then the digits, then DEL.  Bytes from
// 128 to 255 rank below everything, the end of the line included.  Ten
// characters of LaTeX markup weigh nothing (blank ' - @ \ ^ ` { } ~), and the
// umlaut notation «"a» / «\"a» weighs as «ae» («"s» as «ss»).
//
//   sort_entries_in_german_order(table.entries);  // apfel, M\"uller, Zebra
//
// Read as UTF-8 (-u), a line weighs as its sort form: every UTF-8 letter with
// a German transliteration written as it («ü» as «ue», «ß» as «ss», «é» as
// «e»), combining accents and typographic spaces and dashes left out; other
// bytes weigh as they are.
//
// Under -d (line_weighing::reading) each line is read as TeX reads it: control
// words, accents and babel's German shorthands as the letters they make,
// other markup as nothing, and the seams between brace groups (field breaks)
// and between words (word breaks) as elements of their own, numbers by their
// value.  Lines compare element by element, end of line < field break < word
// break < signs < numbers < letters (without case) < bytes from 128 up;
// equal lines then by their -u weights, and then by their bytes, so that
// the order is total.
//
// The sort leaves equal entries in the order that a plain quicksort (the
// middle slot as pivot, one partition walk from the left, equal entries kept
// right of the pivot) leaves them in: that order is part of the program's
// output, and the tests hold the sort to such a quicksort.
#ifndef KALMUNEX_COLLATE_COLLATE_H
#define KALMUNEX_COLLATE_COLLATE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How the bytes of a line are weighed.
enum class line_weighing {
    plain,    // each byte by its rank
    utf8,     // the line's sort form
    reading,  // -d: as a German reader expects it (below)
};

// Puts the entries into German order.  An entry is a span over its text,
// which a NUL or a newline follows in memory (no entry holds either); only
// the slots are permuted.  May throw
// std::bad_alloc, and nothing else; the entries are then as they were.
void sort_entries_in_german_order(std::vector<std::span<char>>& entries,
                                  line_weighing weighing = line_weighing::plain);

// The rank of a byte in German order, -128 to 127; no two bytes share a rank.
int collation_rank(unsigned char character);

// 1 for the ten characters of LaTeX markup that weigh nothing, otherwise -1.
int is_weightless(unsigned char character);

// How many bytes `first` and `second` share from their starts, up to
// `limit`; eight at a time, for the loops that pass over text that lines
// share.
inline std::size_t shared_length(const char* first, const char* second, std::size_t limit) {
    auto block = [](const char* bytes) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes, 8);
        return eight;
    };
    std::size_t length = 0;
    while (length + 8 <= limit && block(first + length) == block(second + length)) length += 8;
    while (length < limit && first[length] == second[length]) ++length;
    return length;
}

// Asks the processor for `count` bytes from `bytes` on, a line of 64 at a
// time, for the loops that go from entry to entry, which lie apart in
// memory: the next entry's first bytes are fetched while this one is read.
inline void ask_for_bytes(const char* bytes, std::size_t count) {
#if defined(__GNUC__)
    for (std::size_t at = 0; at < count; at += 64) __builtin_prefetch(bytes + at);
#endif
}

// The bytes of a text that a table keeps, gathered two bytes to a lookup,
// or sixteen at a time where the processor shuffles bytes, for the loops
// that read long text full of markup: the sort's walk over the weighted
// bytes, and the author comparison of rewrite; and passed over where none is
// kept, for -d's search for where a name begins.
class kept_byte_pairs {
   public:
    // `kept` holds 1 for each byte that is kept and 0 for the others.
    explicit kept_byte_pairs(const std::array<unsigned char, 256>& kept);

    // Gathers the kept bytes of `bytes` from `from` into `out`, eight bytes
    // read at a time while at least eight are left before `end` and room
    // for eight more is left of `wanted`, or sixteen while sixteen are;
    // moves `from` behind the last byte read and returns how many `out`
    // holds.  The bytes behind them in `out`, up to `wanted`, may be
    // written too.
    std::size_t gather_blocks(const char* bytes, std::size_t& from, std::size_t end, char* out,
                              std::size_t wanted) const;

    // Where the blocks of eight bytes from `from` (at most `end`) on that
    // hold no kept byte end, read while eight are left before `end`; `lead`,
    // which the table leaves out, counts as kept where `follower`, no NUL,
    // does not come next (the byte at `end` is none).
    std::size_t pass_left_out(const char* bytes, std::size_t from, std::size_t end, char lead,
                              char follower) const;

   private:
    // For each two bytes, the first in the low eight bits of the index: their
    // kept ones, in the order of memory, in the low sixteen bits, and how
    // many they are from bit 16 on.
    std::array<std::uint32_t, 65536> pairs_;
    // Where the processor shuffles bytes, sixteen are read at a time and the
    // pairs are not made: for each low half of a byte, a bit for each high
    // half below 8 that makes a byte left out; `by_halves_` where this is
    // so and no byte from 128 up is left out.
    std::array<unsigned char, 16> left_out_{};
    bool by_halves_ = true;
};

// The text spelled as TeX and babel's German shorthands make it, one way for
// every notation, so that two texts that name the same thing under -d are
// equal and others are not: the umlaut notations «"a», «\"a», «\"{a}»,
// «{\"a}» and «ä» are «ä»; «"s», «\ss» and «ß» are «ß»; an accent of TeX on an
// ASCII letter («\v{S}», «\'e», «\c C»), or a combining mark after one, is
// the UTF-8 letter it makes («Š», «é», «Ç») where Unicode has one; «\o»,
// «\AA», «\l», ... are their letters; braces that group one letter or
// nothing are dropped, but for groups opened at a depth below `kept_depth`
// (2 keeps the braces of an entry's author groups); a control word's blanks
// and empty group are spelled as «{}»; babel's hyphenation marks «"-» «""»
// «"|» and the discretionary hyphen «\-» are dropped; runs of blanks are one
// blank, and there is none at either end.  Case counts: «Mueller» and
// «Müller», «Meier» and «meier» stay apart.  May throw std::bad_alloc.
std::string spell_as_read(std::string_view text, int kept_depth = 0);

// The first letter of a line as -d's first level reads it, in lower case:
// 'a' for «Ärger», 's' for «\v{S}koda» and «{Schmidt}@Smith», 'g' for «de
// Gaulle»; '0' where a number comes first; 0 where a sign, another byte from
// 128 up or nothing does.
char read_initial(std::string_view line);

// Explaining the order (-x) and checking it (-c), from the keys the sort
// ranks by, so that neither can disagree with it.  A NUL must follow each
// line in memory, as it follows every entry.
//
//   decide_order("{{Meier}{Zacharias}}", "{{Meierhofer}{Anna}}", line_weighing::reading)
//       .reason == "Meier < Meierhofer: field break before h"

// How `weighing` orders lines, for people: a few lines without line ends.
std::vector<std::string> describe_order(line_weighing weighing);

// What the order makes of the line: the characters it weighs as (the umlaut
// notation written out, markup left out), or under -d its elements, a field
// break shown as " | ", a word break as a blank, a number by its value.
// Control characters are shown as ^X, and bytes from 128 up as \xNN unless
// -u or -d reads them as UTF-8.
std::string show_line_key(std::string_view line, line_weighing weighing);

// The level at which two lines part: under -d the first level, the spelling
// (the -u weights) and the bytes; without -d the weights are the first level.
enum class order_level { first, spelling, bytes, none };

struct order_decision {
    int order;           // -1: first sorts before second, 1: after, 0: they weigh the same
    order_level level;   // where they first differ; none when they do not
    std::string reason;  // "Meier < Meierhofer: field break before h"
};

// How the sort orders the two lines, and what decides it.  May throw
// std::bad_alloc.
order_decision decide_order(std::string_view first, std::string_view second,
                            line_weighing weighing);

// decide_order's order alone.  May throw std::bad_alloc.
int compare_in_order(std::string_view first, std::string_view second, line_weighing weighing);

#endif
