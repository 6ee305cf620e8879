/*
 * Takes options out of the argument list in place. Known options must be removed by name first,
 * because the second walk reports whatever still begins with '-'. Both need the program's name to
 * be present.
 */
#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "cli/messages.h"

// Both walks start behind the program's name, which is never an option.

bool remove_option(std::vector<std::string>& arguments, const std::string& option) {
    auto removed = std::remove(std::next(arguments.begin()), arguments.end(), option);
    bool found = removed != arguments.end();
    arguments.erase(removed, arguments.end());
    return found;
}

int check_unknown_options(std::vector<std::string>& arguments) {
    int unknown = 0;
    for (auto argument = std::next(arguments.begin()); argument != arguments.end();) {
        if (!argument->starts_with('-')) {
            ++argument;
            continue;
        }
        std::printf(message_unknown_option, message_prefix, argument->c_str());
        // erase returns the argument that moved up; advancing here too would skip it.
        argument = arguments.erase(argument);
        ++unknown;
    }
    return unknown;
}
