// SPDX-License-Identifier: MIT
// The process on POSIX systems, which hand over the arguments as bytes and
// write standard output as it is.
#include "process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void use_plain_standard_output() {}

void guard_standard_streams() {
    // A descriptor the run was started without is held by /dev/null, read
    // only: writing standard output still fails as on a closed one, and no
    // file the run opens takes its number.
    for (int standard = 0; standard <= 2; ++standard) {
        if (fcntl(standard, F_GETFD) >= 0 || errno != EBADF) continue;
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != standard) {
            dup2(null, standard);
            close(null);
        }
    }
    // A reader that went away and a file size limit (ulimit -f) make write
    // errors, each with its message, rather than end the run unannounced.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
