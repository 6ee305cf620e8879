// SPDX-License-Identifier: MIT
// Internal to cli: -x and -c, the order explained and checked, on standard
// output as LaTeX comment lines.
#ifndef KALMUNEX_CLI_EXPLANATION_H
#define KALMUNEX_CLI_EXPLANATION_H

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "command_line.h"
#include "entryfile/entryfile.h"
#include "failures.h"
#include "index/index.h"

// Prints what the order made of each of the sorted entries and what decided
// between each two, beneath the progress lines.  `as_read` are the entries
// in the input's order, whose line numbers the table holds.
std::optional<failure> explain_sorted_entries(const std::vector<std::span<char>>& sorted,
                                              const entry_table& as_read, const request& asked);

// Checks that the entries stand in the order the request selects and prints
// the answer; true when they do.  Under -K an entry whose author was
// replaced is checked with the author of the entry before it.
bool check_entries(const entry_table& table, const request& asked);

// -x under -i: the index's first-level keys, as order_index_keys orders
// them, explained as -x -d explains lines.
std::optional<failure> explain_index_keys(const std::vector<index_key>& ordered,
                                          const request& asked);

// -c under -i: checks that the keys stand in -d order, keys that name the
// same (spell_as_read) either way, and prints the answer as check_entries
// does; true when they do.
bool check_index_keys(const std::vector<index_key>& keys, const request& asked);

// Whether standard output took everything.
std::optional<failure> flush_standard_output();

#endif
