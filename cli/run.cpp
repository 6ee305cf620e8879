#include "cli/cli.h"

#include <cstdio>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "collate/collate.h"
#include "command_line.h"
#include "entryfile/entryfile.h"
#include "messages.h"
#include "output_file.h"
#include "rewrite/rewrite.h"

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// The most entries a run takes.
constexpr std::size_t entry_capacity = 10000;

struct file_closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

void report_refused_output(const char* output_name) {
    std::printf(message_output_refused, message_prefix, output_name);
    std::printf(message_output_hint, message_prefix);
}

// Sorts the entries and rewrites them, between the progress message that
// opens a line and the one that ends it.
void sort_and_rewrite(std::vector<std::span<char>>& entries, const request& asked) {
    std::printf(message_sorting, message_prefix, asked.input_name.c_str());
    try {
        sort_entries_in_german_order(entries, asked.weighing);
        strip_hidden_keys(entries);
        if (asked.replace_authors) {
            std::printf(message_killing, message_prefix);
            std::printf(message_killing_with, message_prefix, kill_name);
            replace_repeated_authors(entries);
        }
    } catch (const std::bad_alloc&) {
        // The report of it then stands on a line of its own.
        std::fputc('\n', stdout);
        throw;
    }
    std::fputs(message_sorting_done, stdout);
}

// Writes the entries behind the progress lines, which stay in the stream's
// buffer until then.
int write_to_standard_output(const std::vector<std::span<char>>& entries) {
    write_entries(stdout, entries);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exit_success;
    std::fprintf(stderr, message_standard_output_incomplete, message_prefix);
    return exit_failure;
}

int write_to_file(const std::vector<std::span<char>>& entries, const std::string& output_name) {
    std::optional<output_file> output = open_output_file(output_name);
    if (!output) {
        report_refused_output(output_name.c_str());
        return exit_failure;
    }
    try {
        write_entries(output->stream, entries);
    } catch (const std::bad_alloc&) {
        discard_output_file(*output);
        throw;
    }
    if (close_output_file(*output)) return exit_success;
    // Said on standard error when standard output itself cannot take it.
    std::printf(message_file_incomplete, message_prefix, output_name.c_str());
    if (std::fflush(stdout) != 0)
        std::fprintf(stderr, message_file_incomplete, message_prefix, output_name.c_str());
    return exit_failure;
}

int run(const request& asked) {
    const char* input_name = asked.input_name.c_str();

    // 1. One file under two names is refused before anything is opened.
    if (asked.output_name && (asked.input_name == *asked.output_name ||
                              names_are_one_file(asked.input_name, *asked.output_name))) {
        std::printf(message_same_file, message_prefix);
        return exit_failure;
    }

    // 2. Open the input; then make sure that the output can be written, but
    // leave it as it is: it is replaced only once the new text is whole, so a
    // run that fails leaves the previous output in place.
    std::unique_ptr<std::FILE, file_closer> input_stream(std::fopen(input_name, "r"));
    if (input_stream == nullptr) {
        std::printf(message_input_unreadable, message_prefix, input_name);
        return exit_failure;
    }
    if (asked.output_name) {
        if (may_be_one_file(input_stream.get(), *asked.output_name)) {
            std::printf(message_same_file, message_prefix);
            return exit_failure;
        }
        if (!can_write_output(*asked.output_name)) {
            report_refused_output(asked.output_name->c_str());
            return exit_failure;
        }
    }

    // 3. Read.
    entry_table table;
    switch (read_entries(input_stream.get(), table, entry_capacity)) {
        case read_status::complete:
            break;
        case read_status::input_unreadable:
            std::printf(message_input_unreadable, message_prefix, input_name);
            return exit_failure;
        case read_status::too_many_entries:
            std::fputs(message_too_large, stdout);
            return exit_failure;
    }
    input_stream.reset();

    // 4. Sort, strip the hidden keys, replace repeated authors.
    sort_and_rewrite(table.entries, asked);

    // 5. Write.
    std::printf(message_output, message_prefix);
    if (!asked.output_name) {
        std::fputs(message_output_to_standard, stdout);
        return write_to_standard_output(table.entries);
    }
    std::printf(message_output_to_file, asked.output_name->c_str());
    return write_to_file(table.entries, *asked.output_name);
}

}  // namespace

int run_kalmunex(int argc, char** argv) {
    // Nothing is written before every allocation but the write block's has
    // succeeded, and a named output is replaced only when whole: running out
    // of memory never leaves a partial output.
    try {
        std::optional<request> asked = parse_command_line(argc, argv);
        if (!asked) return exit_failure;
        return run(*asked);
    } catch (const std::bad_alloc&) {
        std::fputs(message_too_large, stdout);
        return exit_failure;
    }
}
