// Rewriting of sorted entries in place.
//
// A hidden sort key «{KEY}@» takes part in the sort and is removed before the
// entry is written:  «{Meier}@Maier, Hans» becomes «Maier, Hans».
//
// Under -K, an entry whose author repeats that of the entry before it has its
// author groups replaced by kill_name:  after «{{Meier}{Hans}}{Buch A}»,
// «{{Meier}{Hans}}{Buch B}» becomes «{\Ikillname{}}{Buch B}».
#ifndef KALMUNEX_REWRITE_REWRITE_H
#define KALMUNEX_REWRITE_REWRITE_H

#include <string>
#include <vector>

// What stands for a repeated author.
inline constexpr char kill_name[] = "\\Ikillname{}";

// Removes every hidden sort key from every entry.  A key runs from the most
// recent '{' to a "}@" that has at least one more character after it.
// Allocates nothing.
void strip_hidden_keys(std::vector<std::string>& entries);

// Replaces the author groups of every entry that repeats the author of the
// entry before it, as that entry stood before this call.  The author is the
// text through the second '}' that closes a group one level inside the first
// group; blank ' - @ \ ^ ` ~ do not count in the comparison, braces and case
// do.  May throw std::bad_alloc; an entry is replaced only once its new text
// exists.
void replace_repeated_authors(std::vector<std::string>& entries);

#endif
