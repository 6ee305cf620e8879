// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "messages.h"
#include "usage_banner.h"

namespace {

// Both walks start behind the program's name, which is never an option.

// Removes every argument that equals `option`; true when there was one.
bool remove_option(std::vector<std::string>& arguments, const std::string& option) {
    auto removed = std::remove(std::next(arguments.begin()), arguments.end(), option);
    bool found = removed != arguments.end();
    arguments.erase(removed, arguments.end());
    return found;
}

// Reports and removes every argument that begins with '-', in one pass;
// returns how many there were.
std::size_t check_unknown_options(std::vector<std::string>& arguments) {
    auto unknown = [](const std::string& argument) {
        if (!argument.starts_with('-')) return false;
        std::printf(message_unknown_option, message_prefix, argument.c_str());
        return true;
    };
    auto removed = std::remove_if(std::next(arguments.begin()), arguments.end(), unknown);
    auto count = static_cast<std::size_t>(std::distance(removed, arguments.end()));
    arguments.erase(removed, arguments.end());
    return count;
}

}  // namespace

std::optional<request> parse_command_line(std::vector<std::string> arguments) {
    if (arguments.empty()) arguments.emplace_back("kalmunex");

    request asked;
    asked.replace_authors = remove_option(arguments, "-K");
    if (remove_option(arguments, "-k")) asked.replace_authors = true;
    bool utf8 = remove_option(arguments, "-u");
    if (remove_option(arguments, "-U")) utf8 = true;
    if (utf8) asked.weighing = line_weighing::utf8;
    // -d reads UTF-8 as -u does, and more.
    bool reading = remove_option(arguments, "-d");
    if (remove_option(arguments, "-D")) reading = true;
    if (reading) asked.weighing = line_weighing::reading;
    asked.explain = remove_option(arguments, "-x");
    if (remove_option(arguments, "-X")) asked.explain = true;
    asked.check = remove_option(arguments, "-c");
    if (remove_option(arguments, "-C")) asked.check = true;
    asked.rank_index = remove_option(arguments, "-i");
    if (remove_option(arguments, "-I")) asked.rank_index = true;
    if (arguments.size() == 1) {
        print_usage_banner();
        return std::nullopt;
    }
    if (check_unknown_options(arguments) > 0) return std::nullopt;
    std::size_t most_names = asked.explain || asked.check ? 1 : 2;
    if (arguments.size() > 1 + most_names) {
        std::printf(message_too_many_names, message_prefix);
        return std::nullopt;
    }
    asked.input_name = arguments[1];
    if (arguments.size() == 3) asked.output_name = arguments[2];
    return asked;
}
