// SPDX-License-Identifier: MIT
// Internal to cli: the command line, taken apart into what the run is asked
// to do.
#ifndef KALMUNEX_CLI_COMMAND_LINE_H
#define KALMUNEX_CLI_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

#include "collate/collate.h"

struct request {
    std::string input_name;
    std::optional<std::string> output_name;         // none: standard output
    bool replace_authors = false;                   // -K or -k
    line_weighing weighing = line_weighing::plain;  // -u or -U: utf8; -d or -D: reading
    bool explain = false;                           // -x or -X: sort, and explain the order
    bool check = false;                             // -c or -C: check the order of INPUT
    bool rank_index = false;                        // -i or -I: the index entries instead
};

// The request, or nothing when the command line asks for no run: then the
// usage banner or the messages about the arguments have been printed, and the
// run ends with status 1.  -x and -c write no file: with them a second file
// name is one too many.  May throw std::bad_alloc.
std::optional<request> parse_command_line(std::vector<std::string> arguments);

#endif
