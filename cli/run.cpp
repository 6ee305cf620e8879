// SPDX-License-Identifier: MIT
#include "cli/cli.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "collate/collate.h"
#include "command_line.h"
#include "entryfile/entryfile.h"
#include "explanation.h"
#include "failures.h"
#include "index/index.h"
#include "messages.h"
#include "output/output.h"
#include "process.h"
#include "rewrite/rewrite.h"

namespace {

constexpr int exit_success = 0;

// The most entries a run takes.
constexpr std::size_t entry_capacity = 10000;

// Replacing an author writes into the room behind the entry.
static_assert(entry_growth >= most_added_by_replacing);

struct file_closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// What the run has printed of a progress line that a message must not
// continue.
struct progress {
    bool line_open = false;
};

// Sorts the entries and rewrites them, between the progress message that
// opens a line and the one that ends it.  -x only sorts them: it shows them
// as they were weighed.
void sort_and_rewrite(std::vector<std::span<char>>& entries, const request& asked,
                      progress& printed) {
    std::printf(message_sorting, message_prefix, asked.input_name.c_str());
    printed.line_open = true;
    sort_entries_in_german_order(entries, asked.weighing);
    if (!asked.explain) strip_hidden_keys(entries);
    if (asked.replace_authors) {
        std::printf(message_killing, message_prefix);
        std::printf(message_killing_with, message_prefix, kill_name);
        if (!asked.explain)
            replace_repeated_authors(entries, asked.weighing == line_weighing::reading);
    }
    std::fputs(message_sorting_done, stdout);
    printed.line_open = false;
}

// What is wrong with an index entry, as the message says it.
const char* fault_text(index_fault fault) {
    switch (fault) {
        case index_fault::no_argument:
            return "kein Argument in Klammern";
        case index_fault::unbalanced_braces:
            return "Klammern nicht ausgeglichen";
        case index_fault::too_many_levels:
            return "mehr als drei Stufen";
        case index_fault::empty_key:
            return "leerer Schl\"ussel";
        case index_fault::empty_text:
            return "leerer Text";
        case index_fault::second_actual:
            return "zweites @ in einer Stufe";
        case index_fault::second_encapsulator:
            return "zweites |";
    }
    return "";
}

// Names the index entries that break makeindex's syntax, on standard error.
void report_index_faults(const std::vector<faulty_index_entry>& faults, const request& asked) {
    for (const faulty_index_entry& faulty : faults)
        std::fprintf(stderr, message_faulty_index_entry, message_prefix, asked.input_name.c_str(),
                     std::to_string(faulty.line_number).c_str(), fault_text(faulty.fault));
}

// Ranks the index entries for makeindex, between the progress messages, and
// names the entries passed on as they are on standard error.
index_ranking rank_index(index_lines& lines, const request& asked, progress& printed) {
    std::printf(message_sorting, message_prefix, asked.input_name.c_str());
    printed.line_open = true;
    index_ranking ranked = rank_index_text({lines.text.get(), lines.size}, lines.numbering);
    std::fputs(message_sorting_done, stdout);
    printed.line_open = false;
    report_index_faults(ranked.faults, asked);
    return ranked;
}

// -c and -x under -i: the index's first-level keys checked as they stand, or
// ordered as -i ranks them and explained.
std::optional<failure> check_or_explain_index(const entry_table& table, const request& asked,
                                              progress& printed) {
    if (asked.check) {
        index_keys read = read_index_keys(table.entries, table.line_numbers);
        report_index_faults(read.faults, asked);
        bool in_order = check_index_keys(read.keys, asked);
        if (auto failed = flush_standard_output()) return failed;
        return in_order ? std::nullopt : std::optional(failure::out_of_order);
    }
    std::printf(message_sorting, message_prefix, asked.input_name.c_str());
    printed.line_open = true;
    index_keys read = read_index_keys(table.entries, table.line_numbers);
    std::vector<index_key> ordered = order_index_keys(read.keys);
    std::fputs(message_sorting_done, stdout);
    printed.line_open = false;
    report_index_faults(read.faults, asked);
    return explain_index_keys(ordered, asked);
}

// Writes the entries behind the progress lines, which stay in the stream's
// buffer until then.
std::optional<failure> write_to_standard_output(const std::vector<std::span<char>>& entries) {
    write_entries(stdout, entries);
    return flush_standard_output();
}

// Writes `size` bytes by `write` into the named output.
template <class Write>
std::optional<failure> write_to_file(std::size_t size, output_target& target, Write write) {
    // The progress lines go out first, ahead of sorted lines that reach
    // standard output through the named output (/dev/stdout).
    std::fflush(stdout);
    output_file output = open_output_file(target, size);
    if (!output) return failure::output_incomplete;
    write(stream_of(output));
    if (!commit_output_file(std::move(output))) return failure::output_incomplete;
    return std::nullopt;
}

std::optional<failure> write_to_file(const std::vector<std::span<char>>& entries,
                                     output_target& target) {
    std::size_t size = 0;
    for (std::span<char> entry : entries) size += entry.size() + 1;
    return write_to_file(size, target, [&](std::FILE* stream) { write_entries(stream, entries); });
}

// -i: ranks the index entries and writes them, as the sorted lines are.
std::optional<failure> rank_and_write_index(index_lines& lines, const request& asked,
                                            output_target& target, progress& printed) {
    index_ranking ranked = rank_index(lines, asked, printed);
    auto write = [&](std::FILE* stream) {
        write_index_ranking(stream, {lines.text.get(), lines.size}, ranked);
    };
    std::printf(message_output, message_prefix);
    if (!asked.output_name) {
        std::fputs(message_output_to_standard, stdout);
        write(stdout);
        return flush_standard_output();
    }
    std::printf(message_output_to_file, asked.output_name->c_str());
    return write_to_file(ranked.size, target, write);
}

std::optional<failure> run(const request& asked, progress& printed) {
    // 1. One file under two names is refused before anything is opened.
    if (asked.output_name && (asked.input_name == *asked.output_name ||
                              names_are_one_file(asked.input_name, *asked.output_name)))
        return failure::same_file;

    // 2. Open the input; then look at the output, but leave it as it is: it
    // is replaced only once the new text is whole, so a run that fails
    // leaves the previous output in place.
    std::unique_ptr<std::FILE, file_closer> input_stream(open_input_file(asked.input_name));
    if (input_stream == nullptr) return failure::input_unreadable;
    output_target target;
    if (asked.output_name) {
        auto looked = look_at_output(*asked.output_name, input_stream.get());
        if (auto* refused = std::get_if<output_refusal>(&looked))
            return *refused == output_refusal::same_file ? failure::same_file
                                                         : failure::output_refused;
        target = std::move(std::get<output_target>(looked));
    }

    // 3. Read: the kept lines, or under -i the index entries, as many as
    // there are; to rank them, as one text.
    if (asked.rank_index && !asked.check && !asked.explain) {
        index_lines lines;
        if (read_index_lines(input_stream.get(), lines) != read_status::complete)
            return failure::input_unreadable;
        input_stream.reset();
        return rank_and_write_index(lines, asked, target, printed);
    }
    // Only replacing authors lengthens entries; stripping keys shortens them.
    entry_table table;
    const entry_room room = asked.replace_authors ? entry_room::to_grow : entry_room::to_shorten;
    read_status status = asked.rank_index
                             ? read_index_entries(input_stream.get(), table)
                             : read_entries(input_stream.get(), table, entry_capacity, room);
    switch (status) {
        case read_status::complete:
            break;
        case read_status::input_unreadable:
            return failure::input_unreadable;
        case read_status::too_many_entries:
            return failure::too_large;
    }
    input_stream.reset();

    if (asked.rank_index && (asked.check || asked.explain))
        return check_or_explain_index(table, asked, printed);
    // -c checks the lines as they stand; -x sorts them and explains the
    // order instead of writing it.
    if (asked.check) {
        bool in_order = check_entries(table, asked);
        if (auto failed = flush_standard_output()) return failed;
        return in_order ? std::nullopt : std::optional(failure::out_of_order);
    }
    if (asked.explain) {
        std::vector<std::span<char>> sorted = table.entries;
        sort_and_rewrite(sorted, asked, printed);
        return explain_sorted_entries(sorted, table, asked);
    }

    // 4. Sort, strip the hidden keys, replace repeated authors.
    sort_and_rewrite(table.entries, asked, printed);
    const std::vector<std::span<char>>& written = table.entries;

    // 5. Write.
    std::printf(message_output, message_prefix);
    if (!asked.output_name) {
        std::fputs(message_output_to_standard, stdout);
        return write_to_standard_output(written);
    }
    std::printf(message_output_to_file, asked.output_name->c_str());
    return write_to_file(written, target);
}

}  // namespace

int run_kalmunex(int argc, char** argv) {
    // Nothing is written before every allocation but the write block's has
    // succeeded, and a named output is replaced only when whole: running out
    // of memory never leaves a partial output.
    std::optional<request> asked;
    progress printed;
    std::optional<failure> failed;
    try {
        guard_standard_streams();
        use_plain_standard_output();
        asked = parse_command_line(program_arguments(argc, argv));
        if (!asked) return 1;
        failed = run(*asked, printed);
    } catch (const std::bad_alloc&) {
        failed = failure::too_large;
    }
    if (!failed) return exit_success;
    static const std::string no_name;
    return report_failure(*failed, asked ? asked->input_name : no_name,
                          asked && asked->output_name ? *asked->output_name : no_name,
                          printed.line_open);
}
