// SPDX-License-Identifier: MIT
// Internal to cli: what differs from one system to another in the process,
// with an implementation for each (process_posix.cpp, and
// process_windows.cpp for Windows): the program's arguments and standard
// output.
#ifndef KALMUNEX_CLI_PROCESS_H
#define KALMUNEX_CLI_PROCESS_H

#include <string>
#include <vector>

// The program's arguments as the names the run uses, the program's name
// first: the bytes as they were given, or where the system hands the
// command line over in wide characters, those as UTF-8.  May throw
// std::bad_alloc.
std::vector<std::string> program_arguments(int argc, char** argv);

// Makes standard output take the bytes as they are, line ends included.
void use_plain_standard_output();

// Keeps standard input, output and error taken, so that no file the run
// opens gets their numbers, and makes a failed write a write error.
void guard_standard_streams();

#endif
