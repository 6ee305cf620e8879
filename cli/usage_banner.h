// SPDX-License-Identifier: MIT
// Internal to cli: the usage banner, the program's only help text.
#ifndef KALMUNEX_CLI_USAGE_BANNER_H
#define KALMUNEX_CLI_USAGE_BANNER_H

// Prints the framed 22 lines to standard output.
void print_usage_banner();

#endif
