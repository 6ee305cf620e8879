// The command-line run of kalmunex.
//
//   kalmunex [-K|-k]... INPUT [OUTPUT]
//
// Sorts the kept lines of INPUT in German order, removes hidden sort keys,
// under -K or -k replaces repeated authors, and writes the result to OUTPUT
// or to standard output.  Progress and error messages go to standard output
// as LaTeX comment lines.  The result is the exit status, 0 or 1.
#ifndef KALMUNEX_CLI_CLI_H
#define KALMUNEX_CLI_CLI_H

#include <string>
#include <vector>

int run_kalmunex(int argc, char** argv);

// Removes every argument after the program's name that equals `option`;
// true when there was one.
bool remove_option(std::vector<std::string>& arguments, const std::string& option);

// Reports and removes every argument after the program's name that begins
// with '-'; returns how many there were.
int check_unknown_options(std::vector<std::string>& arguments);

void print_usage_banner();

#endif
