// SPDX-License-Identifier: MIT
#include <cstdio>

#include "cli/cli.h"

namespace {

// Standard output is fully buffered in a block of its own, allocated with the
// process: a run that has run out of memory can still report it.
char standard_output_buffer[1 << 16];

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, standard_output_buffer, _IOFBF, sizeof standard_output_buffer);
    return run_kalmunex(argc, argv);
}
