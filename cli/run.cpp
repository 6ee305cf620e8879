#include "cli/cli.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "cli/messages.h"
#include "collate/collate.h"
#include "entryfile/entryfile.h"
#include "rewrite/rewrite.h"

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// The entry table lives until the process ends, which reclaims it whole;
// freeing ten thousand entries one by one would only cost time.
std::vector<std::string>& entry_table = *new std::vector<std::string>;

// A fixed buffer for standard output: a run that has run out of memory can
// still report it.
char standard_output_buffer[1 << 16];

// Different names can still denote one file ("./x.mvt", a link); opening it for
// writing would empty the input before it is read.
bool name_one_file(const std::string& input_name, const std::string& output_name) {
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

int run(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.empty()) arguments.emplace_back("kalmunex");

    bool author_killing = remove_option(arguments, "-K");
    if (remove_option(arguments, "-k")) author_killing = true;
    if (arguments.size() == 1) {
        print_usage_banner();
        return exit_failure;
    }
    if (check_unknown_options(arguments) > 0) return exit_failure;
    if (arguments.size() > 3) {
        std::printf(message_too_many_names, message_prefix);
        return exit_failure;
    }

    const std::string& input_name = arguments[1];
    bool to_file = arguments.size() == 3;
    const char* output_name = to_file ? arguments[2].c_str() : nullptr;
    if (to_file && name_one_file(input_name, output_name)) {
        std::printf(message_same_file, message_prefix);
        return exit_failure;
    }
    std::FILE* input_stream = std::fopen(input_name.c_str(), "r");
    std::FILE* output_stream = to_file ? std::fopen(output_name, "w") : stdout;
    if (input_stream == nullptr) {
        std::printf(message_input_unreadable, message_prefix, input_name.c_str());
        return exit_failure;
    }
    if (output_stream == nullptr) {
        std::printf(message_output_refused, message_prefix, output_name);
        std::printf(message_output_hint, message_prefix);
        return exit_failure;
    }

    std::vector<std::string>& entries = entry_table;
    entries.reserve(entry_capacity);
    int count = read_entries(input_stream, entries, entry_capacity);
    if (count == input_unreadable) {
        std::printf(message_input_unreadable, message_prefix, input_name.c_str());
        return exit_failure;
    }
    if (count < 0) {
        std::fputs(message_too_large, stdout);
        return exit_failure;
    }
    std::printf(message_sorting, message_prefix, input_name.c_str());
    sort_entries_in_german_order(entries);
    strip_hidden_keys(entries);
    if (author_killing) {
        std::printf(message_killing, message_prefix);
        std::printf(message_killing_with, message_prefix, message_kill_name);
        replace_repeated_authors(entries);
    }
    std::fputs(message_sorting_done, stdout);
    std::printf(message_output, message_prefix);
    if (to_file) {
        std::printf(message_output_to_file, output_name);
    } else {
        std::fputs(message_output_to_standard, stdout);
    }

    write_entries(output_stream, entries);
    if (finish_output(output_stream, to_file)) return exit_success;
    if (to_file) {
        std::printf(message_file_incomplete, message_prefix, output_name);
    } else {
        std::fprintf(stderr, message_standard_output_incomplete, message_prefix);
    }
    return exit_failure;
}

}  // namespace

int run_kalmunex(int argc, char** argv) {
    std::setvbuf(stdout, standard_output_buffer, _IOFBF, sizeof standard_output_buffer);
    // Every allocation of the run happens before the first entry is written,
    // so running out of memory never leaves a partial output.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs(message_too_large, stdout);
        return exit_failure;
    }
}
