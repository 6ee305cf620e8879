// SPDX-License-Identifier: MIT
#include "failures.h"

#include <cstdio>

#include "messages.h"

namespace {

// What a message is given besides the prefix.
enum class named { nothing, input, output };

// Where a message goes.  Messages are LaTeX comment lines on standard
// output, where a sorted output to standard output stands too; a message
// that standard output cannot take goes to standard error instead.
enum class stream { standard_output, standard_error, standard_output_or_error };

struct failure_report {
    const char* message;  // nullptr: said already
    const char* hint;     // a second line, or nullptr
    named argument;
    stream to;
    int status;
};

// The table, one case a failure and no default, so that a failure added
// without its row is a compiler warning (-Wswitch), an error where warnings
// are.
constexpr failure_report report_of(failure what) {
    switch (what) {
        case failure::same_file:
            return {message_same_file, nullptr, named::nothing, stream::standard_output, 1};
        case failure::input_unreadable:
            return {message_input_unreadable, nullptr, named::input, stream::standard_output, 1};
        case failure::output_refused:
            return {message_output_refused, message_output_hint, named::output,
                    stream::standard_output, 1};
        case failure::too_large:
            return {message_too_large, nullptr, named::nothing, stream::standard_output, 1};
        case failure::output_incomplete:
            return {message_file_incomplete, nullptr, named::output,
                    stream::standard_output_or_error, 1};
        case failure::standard_output_incomplete:
            return {message_standard_output_incomplete, nullptr, named::nothing,
                    stream::standard_error, 1};
        case failure::out_of_order:
            return {nullptr, nullptr, named::nothing, stream::standard_output, 1};
    }
    // Only a value that names no failure gets here.
    return {message_too_large, nullptr, named::nothing, stream::standard_output, 1};
}

void print_report(std::FILE* to, const failure_report& report, const char* name) {
    if (report.message == nullptr) return;
    if (report.argument == named::nothing) {
        std::fprintf(to, report.message, message_prefix);
    } else {
        std::fprintf(to, report.message, message_prefix, name);
    }
    if (report.hint != nullptr) std::fprintf(to, report.hint, message_prefix);
}

}  // namespace

int report_failure(failure what, const std::string& input_name, const std::string& output_name,
                   bool progress_line_open) {
    const failure_report report = report_of(what);
    const char* name = report.argument == named::input ? input_name.c_str() : output_name.c_str();
    if (progress_line_open && report.to != stream::standard_error) std::fputc('\n', stdout);
    if (report.to == stream::standard_error) {
        print_report(stderr, report, name);
        return report.status;
    }
    print_report(stdout, report, name);
    if (report.to == stream::standard_output_or_error &&
        (std::fflush(stdout) != 0 || std::ferror(stdout)))
        print_report(stderr, report, name);
    return report.status;
}
