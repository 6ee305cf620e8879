#include "cli/cli.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "collate/collate.h"
#include "command_line.h"
#include "entryfile/entryfile.h"
#include "messages.h"
#include "rewrite/rewrite.h"

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// The most entries a run takes.
constexpr std::size_t entry_capacity = 10000;

struct file_closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// Different names can still denote one file ("./x.mvt", a link); opening it for
// writing would empty the input before it is read.
bool is_one_file(const std::string& input_name, const std::string& output_name) {
    if (input_name == output_name) return true;
    std::error_code error;
    return std::filesystem::equivalent(input_name, output_name, error) && !error;
}

// The entries have reached their destination whole only when flushing (and,
// for a named file, closing) finds no error.
bool finish_output(std::FILE* output_stream, bool to_file) {
    bool complete = std::fflush(output_stream) == 0 && !std::ferror(output_stream);
    if (to_file && std::fclose(output_stream) != 0) complete = false;
    return complete;
}

int run(const request& asked) {
    const char* input_name = asked.input_name.c_str();
    const char* output_name = asked.output_name ? asked.output_name->c_str() : nullptr;

    // 1. Refuse one file under two names.
    if (output_name != nullptr && is_one_file(asked.input_name, *asked.output_name)) {
        std::printf(message_same_file, message_prefix);
        return exit_failure;
    }
    // 2. Open both files, and only then test the opens: a missing input is
    // reported before an output that cannot be written.
    std::unique_ptr<std::FILE, file_closer> input_stream(std::fopen(input_name, "r"));
    std::FILE* output_stream = output_name != nullptr ? std::fopen(output_name, "w") : stdout;
    if (input_stream == nullptr) {
        std::printf(message_input_unreadable, message_prefix, input_name);
        return exit_failure;
    }
    if (output_stream == nullptr) {
        std::printf(message_output_refused, message_prefix, output_name);
        std::printf(message_output_hint, message_prefix);
        return exit_failure;
    }

    // 3. Read.
    std::vector<std::string> entries;
    entries.reserve(entry_capacity);
    switch (read_entries(input_stream.get(), entries, entry_capacity)) {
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
    std::printf(message_sorting, message_prefix, input_name);
    sort_entries_in_german_order(entries);
    strip_hidden_keys(entries);
    if (asked.replace_authors) {
        std::printf(message_killing, message_prefix);
        std::printf(message_killing_with, message_prefix, kill_name);
        replace_repeated_authors(entries);
    }
    std::fputs(message_sorting_done, stdout);

    // 5. Write.
    std::printf(message_output, message_prefix);
    if (output_name != nullptr) {
        std::printf(message_output_to_file, output_name);
    } else {
        std::fputs(message_output_to_standard, stdout);
    }
    write_entries(output_stream, entries);
    if (finish_output(output_stream, output_name != nullptr)) return exit_success;
    if (output_name != nullptr) {
        std::printf(message_file_incomplete, message_prefix, output_name);
    } else {
        std::fprintf(stderr, message_standard_output_incomplete, message_prefix);
    }
    return exit_failure;
}

}  // namespace

int run_kalmunex(int argc, char** argv) {
    // Every allocation of the run happens before the first entry is written,
    // so running out of memory never leaves a partial output.
    try {
        std::optional<request> asked = parse_command_line(argc, argv);
        if (!asked) return exit_failure;
        return run(*asked);
    } catch (const std::bad_alloc&) {
        std::fputs(message_too_large, stdout);
        return exit_failure;
    }
}
