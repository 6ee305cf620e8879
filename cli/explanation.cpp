// SPDX-License-Identifier: MIT
#include "explanation.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "collate/collate.h"
#include "messages.h"
#include "rewrite/rewrite.h"

namespace {

void print_explanation_line(const std::string& text) {
    std::printf(message_explanation, message_prefix, text.c_str());
}

std::string order_name(const request& asked) {
    std::string name = asked.weighing == line_weighing::plain  ? "without -u and -d"
                       : asked.weighing == line_weighing::utf8 ? "-u"
                                                               : "-d";
    return asked.replace_authors ? name + ", -K" : name;
}

void print_order(const request& asked) {
    for (const std::string& line : describe_order(asked.weighing)) print_explanation_line(line);
    if (!asked.replace_authors) return;
    print_explanation_line(asked.check
                               ? "-K: \\Ikillname{} stands for the author of the line before"
                               : "-K: the lines are shown as read; a run with -K replaces "
                                 "repeated authors once they are sorted");
}

// The line as it stands, but for control characters, which would break the
// columns: ^I for a tab, and so on.
std::string show_line(std::string_view line) {
    std::string shown;
    for (char c : line) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            shown += '^';
            shown += static_cast<char>(byte ^ 0x40);
        } else {
            shown += c;
        }
    }
    return shown;
}

// The rows of the explanation: a line under its number, and beneath it,
// indented past the numbers, what the order made of it and what decided.
struct rows {
    std::size_t width;  // of the largest line number
    const request& asked;

    std::string number_column(const std::string& number) const {
        return std::string(width - std::min(width, number.size()), ' ') + number + "  ";
    }
    void line(std::size_t number, std::string_view text) const {
        print_explanation_line(number_column(std::to_string(number)) + show_line(text));
    }
    void key(std::string_view text) const {
        const char* label =
            asked.weighing == line_weighing::reading ? "reads as   " : "weighs as  ";
        print_explanation_line(number_column("") + label + show_line_key(text, asked.weighing));
    }
    void decision(std::string_view first, std::string_view second) const {
        print_explanation_line(number_column("") + "because    " +
                               decide_order(first, second, asked.weighing).reason);
    }
};

std::size_t number_width(std::size_t largest) {
    return std::to_string(largest).size();
}

}  // namespace

std::optional<failure> flush_standard_output() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return std::nullopt;
    return failure::standard_output_incomplete;
}

std::optional<failure> explain_sorted_entries(const std::vector<std::span<char>>& sorted,
                                              const entry_table& as_read, const request& asked) {
    // The entries keep their texts where they are: each one's line number is
    // found by where its text is.
    std::vector<std::pair<const char*, std::size_t>> numbers;
    numbers.reserve(as_read.entries.size());
    for (std::size_t i = 0; i < as_read.entries.size(); ++i)
        numbers.emplace_back(as_read.entries[i].data(), as_read.line_numbers[i]);
    std::sort(numbers.begin(), numbers.end());
    auto number_of = [&](std::span<char> entry) {
        auto found = std::lower_bound(numbers.begin(), numbers.end(),
                                      std::pair<const char*, std::size_t>(entry.data(), 0));
        return found->second;
    };

    print_order(asked);
    rows shown{
        number_width(as_read.line_numbers.empty() ? 0
                                                  : *std::max_element(as_read.line_numbers.begin(),
                                                                      as_read.line_numbers.end())),
        asked};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        std::string_view text(sorted[i].data(), sorted[i].size());
        if (i > 0) shown.decision({sorted[i - 1].data(), sorted[i - 1].size()}, text);
        shown.line(number_of(sorted[i]), text);
        shown.key(text);
    }
    return flush_standard_output();
}

bool check_entries(const entry_table& table, const request& asked) {
    std::vector<std::string> lines;
    if (asked.replace_authors) {
        lines = restore_repeated_authors(table.entries);
    } else {
        lines.reserve(table.entries.size());
        for (std::span<char> entry : table.entries) lines.emplace_back(entry.data(), entry.size());
    }
    std::size_t later = 1;
    while (later < lines.size() &&
           compare_in_order(lines[later - 1], lines[later], asked.weighing) <= 0)
        ++later;
    if (later >= lines.size()) {
        std::printf(message_in_order, message_prefix, asked.input_name.c_str(),
                    order_name(asked).c_str());
        return true;
    }
    std::size_t earlier_number = table.line_numbers[later - 1];
    std::size_t later_number = table.line_numbers[later];
    std::printf(message_out_of_order, message_prefix, asked.input_name.c_str(),
                order_name(asked).c_str(), std::to_string(later_number).c_str(),
                std::to_string(earlier_number).c_str());
    if (asked.explain) print_order(asked);
    rows shown{number_width(later_number), asked};
    shown.line(earlier_number, lines[later - 1]);
    if (asked.explain) shown.key(lines[later - 1]);
    shown.line(later_number, lines[later]);
    if (asked.explain) shown.key(lines[later]);
    shown.decision(lines[later], lines[later - 1]);
    return false;
}
