// SPDX-License-Identifier: MIT
// Internal to cli: the ways a run fails after its command line was taken
// apart, each mapped to its message, its stream and the exit status in one
// table.  The command line's own failures (the banner, unknown options, too
// many names) are reported where it is taken apart.
#ifndef KALMUNEX_CLI_FAILURES_H
#define KALMUNEX_CLI_FAILURES_H

#include <string>

enum class failure {
    same_file,                   // INPUT and OUTPUT are one file
    input_unreadable,            // INPUT cannot be opened or read
    output_refused,              // OUTPUT cannot be written
    too_large,                   // more entries than the run takes, or no memory
    output_incomplete,           // writing OUTPUT failed
    standard_output_incomplete,  // writing standard output failed
    out_of_order,                // -c: the lines are not in order, which has been said
};

// Prints the failure's message and returns the exit status that goes with
// it.  A progress line that is still open is ended first, so that the
// message stands on a line of its own.
int report_failure(failure what, const std::string& input_name, const std::string& output_name,
                   bool progress_line_open);

#endif
