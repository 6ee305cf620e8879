// The process on POSIX systems, which hand over the arguments as bytes and
// write standard output as it is.
#include "process.h"

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void use_plain_standard_output() {}
