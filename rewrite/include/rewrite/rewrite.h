// SPDX-License-Identifier: MIT
// Rewriting of sorted entries in place.
//
// A hidden sort key «{KEY}@» takes part in the sort and is removed before the
// entry is written:  «{Meier}@Maier, Hans» becomes «Maier, Hans».
//
// Under -K, an entry whose author repeats that of the entry before it has its
// author groups replaced by kill_name:  after «{{Meier}{Hans}}{Buch A}»,
// «{{Meier}{Hans}}{Buch B}» becomes «{\Ikillname{}}{Buch B}».
//
// An entry is a span over its text, which a NUL follows in memory; both
// stages rewrite it there and leave the NUL behind the new text.  An entry
// that a stage does not change it does not write to.  Stripping keys only
// shortens entries: it needs no room behind them, and an entry followed by
// a newline instead of a NUL will do.
#ifndef KALMUNEX_REWRITE_REWRITE_H
#define KALMUNEX_REWRITE_REWRITE_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What stands for a repeated author.
inline constexpr char kill_name[] = "\\Ikillname{}";

// The most that replacing an author adds to an entry: the author groups it
// replaces are at least the four braces of two groups.
inline constexpr std::size_t most_added_by_replacing = sizeof kill_name - 1 - 4;

// Removes every hidden sort key from every entry.  A key runs from the most
// recent '{' to a "}@" that has at least one more character after it.
// Allocates nothing.
void strip_hidden_keys(std::vector<std::span<char>>& entries);

// Where strip_hidden_keys would remove text from `text`: the ranges [begin,
// end) that it drops, in order, none overlapping.  May throw std::bad_alloc.
std::vector<std::pair<std::size_t, std::size_t>> find_hidden_keys(std::string_view text);

// Replaces the author groups of every entry that repeats the author of the
// entry before it, as that entry stood before this call.  The author is the
// text through the second '}' that closes a group one level inside the first
// group; blank ' - @ \ ^ ` ~ do not count in the comparison, braces and case
// do.  `as_read` (-d): the two authors are compared as spell_as_read spells
// them (the author groups' braces kept), so that «{{M\"uller}{Wilhelm}}»
// repeats «{{Müller}{Wilhelm}}», but «{{Mueller}{Wilhelm}}» does not.  The
// new text can be up to most_added_by_replacing characters longer, which must
// fit behind each entry's NUL.  Allocates nothing but under `as_read`, where
// it may throw std::bad_alloc.
void replace_repeated_authors(std::vector<std::span<char>>& entries, bool as_read = false);

// The texts of entries that replace_repeated_authors wrote, with each author
// replaced by kill_name given back as the author of the entry before it (as
// given back in turn): what the replacing found.  An entry that kill_name
// begins the first group of, but whose predecessor has no author groups,
// stays as it is.  May throw std::bad_alloc.
std::vector<std::string> restore_repeated_authors(const std::vector<std::span<char>>& entries);

#endif
