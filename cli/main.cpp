// SPDX-License-Identifier: MIT
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/cli.h"

namespace {

// Standard output is fully buffered in a block of its own, allocated with the
// process: a run that has run out of memory can still report it.
char standard_output_buffer[1 << 16];

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // The sort's arrays, freed and allocated anew stage after stage, come
    // from memory the process holds already, not each from a new mapping
    // that faults in page by page, zeroed, and is given back when freed.
    // From 4 MiB blocks are mappings of their own: a long line's block then
    // grows by remapping its pages, not by a copy beside it, and is given
    // back when freed.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TOP_PAD, 2 << 20);
#endif
    std::setvbuf(stdout, standard_output_buffer, _IOFBF, sizeof standard_output_buffer);
    return run_kalmunex(argc, argv);
}
