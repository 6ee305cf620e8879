// SPDX-License-Identifier: MIT
// The index entries of an input file, ranked for makeindex in -d order.
//
// An index entry is a line «\indexentry{ENTRY}{PAGE}» in makeindex's input
// syntax with its default characters: ENTRY holds up to three levels
// separated by '!', each «KEY@TEXT» or TEXT alone (then TEXT is the key too),
// and then perhaps '|' and an encapsulator; '"' quotes the character after it
// (unless a '\\' stands before the '"'), and braces must pair, quoted and
// escaped braces not counted.  A hidden sort key «{KEY}@» inside a level (its
// '@' quoted) takes part in the order and is removed from the text.
//
// Every level's keys are put into -d order, and each key is replaced by a
// rank key: the key's initial as -d reads it ('a' to 'z'), then its rank in
// that order in fixed-width digits; a key that begins with a number gets the
// digits alone, one that begins with a sign (or with nothing that -d weighs)
// '*' and the digits.  makeindex without -g then orders the entries as -d
// does and groups them by letter, numbers and signs.  Levels whose key and
// text are the same once their TeX notation is read (spell_as_read) get one
// rank key and the text where they first occur, so that makeindex merges
// them.  Texts, encapsulators, quoting and pages stay as they are.
//
//   \indexentry{M\"uller}{3}  →  \indexentry{m0000002@M\"uller}{3}
//
// A line that breaks the syntax (braces that do not pair, a fourth level, an
// empty key or text, a second '@' in a level or a second '|') stays as it is,
// and is named in the result, for makeindex to reject too; so does one whose
// braces pair only across its levels or an '@', since no key or text of it
// can be replaced.  A hidden key stays where removing it would change what
// makeindex reads (its braces pair only once the quotes are read, or an
// escape stands before it).
#ifndef KALMUNEX_INDEX_INDEX_H
#define KALMUNEX_INDEX_INDEX_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What is wrong with an index entry that is passed on as it is.
enum class index_fault {
    no_argument,         // no '{' behind \indexentry
    unbalanced_braces,   // the entry's braces do not pair before the line ends
    too_many_levels,     // a fourth level
    empty_key,           // a level, or its key, is empty
    empty_text,          // «KEY@» without a text
    second_actual,       // a second '@' in one level
    second_encapsulator  // a second '|'
};

struct faulty_index_entry {
    std::size_t line_number;
    index_fault fault;
};

struct ranked_index {
    std::vector<std::span<char>> entries;  // the lines to write, in input order
    std::vector<faulty_index_entry> faults;
    std::string texts;  // where the entries are, each followed by a NUL
};

// Ranks the index entries `lines` (each one «\indexentry...» line, without
// its line end); `line_numbers` are their numbers in the input, for the
// faults.  Work and memory are about linear in the lines' size, but for the
// sort's logarithmic factor.  May throw std::bad_alloc.
ranked_index rank_index_entries(const std::vector<std::span<char>>& lines,
                                const std::vector<std::size_t>& line_numbers);

// The same ranking for a whole input's index entries, written out as they
// are made rather than held: `entries` holds the lines one after another,
// each without its "\indexentry" and followed by '\n' (none holds a newline
// or a NUL), and `numbering` the
// pairs (n, line number of the n-th entry, from 0) for the first entry and
// each whose line number is not one more than the one before it.  The
// ranking keeps views into `entries`, which must outlive it; their bytes are
// changed while it is made, and are as they were when it is done.
struct index_ranking_state;

struct index_ranking {
    std::vector<faulty_index_entry> faults;
    std::size_t size = 0;  // of the written lines, line ends included
    std::unique_ptr<index_ranking_state> state;

    index_ranking();
    index_ranking(index_ranking&&) noexcept;
    index_ranking& operator=(index_ranking&&) noexcept;
    ~index_ranking();
};

// May throw std::bad_alloc.
index_ranking rank_index_text(std::span<char> entries,
                              const std::vector<std::pair<std::size_t, std::size_t>>& numbering);

// Writes each entry of `entries` ranked, followed by a newline.  Errors stay
// in the stream's error flag.  May throw std::bad_alloc.
void write_index_ranking(std::FILE* output_stream, std::span<const char> entries,
                         const index_ranking& ranking);

// -x and -c under -i: an entry's first-level key as the ranking reads it,
// the part before '@' or the text where there is none, without makeindex's
// quoting and with a hidden sort key in it.
struct index_key {
    std::string key;
    std::size_t line_number;
};

struct index_keys {
    std::vector<index_key> keys;  // of the entries that keep the syntax, in input order
    std::vector<faulty_index_entry> faults;
};

// The first-level keys of the index entries `lines`, as rank_index_entries
// takes `lines` and `line_numbers`.  May throw std::bad_alloc.
index_keys read_index_keys(const std::vector<std::span<char>>& lines,
                           const std::vector<std::size_t>& line_numbers);

// One key for each name among `keys` (keys that spell_as_read makes the
// same are one name), its first occurrence, in the order that
// rank_index_entries ranks the keys in.  May throw std::bad_alloc.
std::vector<index_key> order_index_keys(const std::vector<index_key>& keys);

#endif
