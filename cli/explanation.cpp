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

// Prints why lines stand in their order, or finds the first neighbours that do not. The four
// public functions for entries and index keys bring their input into one form, texts with their
// line numbers, and hand it to explain_lines or check_lines; those for index keys first switch the
// request to the -d weighing. Explaining ends with a flush whose failure is returned, while
// checking returns only its answer and leaves the flush to the caller.
void print_explanation_line(const std::string& text) {
    std::printf(message_explanation, message_prefix, text.c_str());
}

// The index case comes first because it overrides the weighing and -K; otherwise -K is appended,
// as in "-d, -K".
std::string order_name(const request& asked) {
    if (asked.rank_index) return "-i, the keys by -d";
    std::string name = asked.weighing == line_weighing::plain  ? "without -u and -d"
                       : asked.weighing == line_weighing::utf8 ? "-u"
                                                               : "-d";
    return asked.replace_authors ? name + ", -K" : name;
}

void print_order(const request& asked) {
    for (const std::string& line : describe_order(asked.weighing)) print_explanation_line(line);
    if (asked.rank_index) {
        print_explanation_line(asked.check
                                   ? "-i: the first-level keys of the index entries, as -i "
                                     "ranks them; one name written two ways stands either way"
                                   : "-i: the first-level keys of the index entries, as -i "
                                     "ranks them; each name once, under its first line");
        return;
    }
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
        // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
        // characters without this cast.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            shown += '^';
            // Flipping bit 0x40 gives the caret letter: tab, 9, becomes 73, 'I', and 127 becomes
            // 63, '?'.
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
    // Held by reference, so the request must outlive the rows.
    const request& asked;

    std::string number_column(const std::string& number) const {
        // With width 3, "42" becomes " 42  " and an empty number five blanks, which keeps the rows
        // beneath aligned. The minimum stops the unsigned subtraction from wrapping when a number
        // is wider than the column.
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

// Each line under its number, as the order put them, and what decided
// between each two.
struct numbered_line {
    std::size_t number;
    std::string_view text;
};

void explain_lines(const std::vector<numbered_line>& lines, const request& asked) {
    print_order(asked);
    // The lines come in sorted order, so the largest number can be anywhere and all are looked at.
    std::size_t largest = 0;
    for (const numbered_line& line : lines) largest = std::max(largest, line.number);
    rows shown{number_width(largest), asked};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The reason is printed between the two lines it separates; the first line has no
        // predecessor and gets none.
        if (i > 0) shown.decision(lines[i - 1].text, lines[i].text);
        shown.line(lines[i].number, lines[i].text);
        shown.key(lines[i].text);
    }
}

// The first pair of `lines` out of order, if any, reported; true when there
// is none.  Under -i keys that name the same stand either way.
bool check_lines(const std::vector<std::string>& lines, const std::vector<std::size_t>& numbers,
                 const request& asked) {
    // Lines that compare equal are in order, so only a positive result can break it.
    auto in_order = [&](const std::string& earlier, const std::string& later) {
        return compare_in_order(earlier, later, asked.weighing) <= 0 ||
               (asked.rank_index && spell_as_read(earlier) == spell_as_read(later));
    };
    // Starting at 1 lets an empty list or a single line count as in order without touching an
    // element.
    std::size_t later = 1;
    while (later < lines.size() && in_order(lines[later - 1], lines[later])) ++later;
    if (later >= lines.size()) {
        std::printf(message_in_order, message_prefix, asked.input_name.c_str(),
                    order_name(asked).c_str());
        return true;
    }
    // The two vectors run in parallel: position later in one belongs to position later in the
    // other, though the line number itself may be larger.
    std::size_t earlier_number = numbers[later - 1];
    std::size_t later_number = numbers[later];
    std::printf(message_out_of_order, message_prefix, asked.input_name.c_str(),
                order_name(asked).c_str(), std::to_string(later_number).c_str(),
                std::to_string(earlier_number).c_str());
    if (asked.explain) print_order(asked);
    rows shown{number_width(later_number), asked};
    shown.line(earlier_number, lines[later - 1]);
    if (asked.explain) shown.key(lines[later - 1]);
    shown.line(later_number, lines[later]);
    if (asked.explain) shown.key(lines[later]);
    // The later line is passed first, unlike in explain_lines, because the reason has to say why
    // it belongs before the earlier one.
    shown.decision(lines[later], lines[later - 1]);
    return false;
}

// The index's keys are ordered by -d, whatever the other options say.
request index_key_request(const request& asked) {
    request keys = asked;
    keys.weighing = line_weighing::reading;
    keys.replace_authors = false;
    return keys;
}

}  // namespace

std::optional<failure> flush_standard_output() {
    // The results of the single prints are not looked at; the stream's error flag keeps any
    // earlier failure, and the flush brings out what is still buffered.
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
        // The 0 sorts before any other number at the same address, so the search lands on the
        // entry's own pair. Equal texts at different addresses keep their own numbers. Each sorted
        // span must start where an entry of as_read starts, since the result is used without a
        // test.
        auto found = std::lower_bound(numbers.begin(), numbers.end(),
                                      std::pair<const char*, std::size_t>(entry.data(), 0));
        return found->second;
    };

    std::vector<numbered_line> lines;
    lines.reserve(sorted.size());
    for (std::span<char> entry : sorted)
        lines.push_back({number_of(entry), std::string_view(entry.data(), entry.size())});
    explain_lines(lines, asked);
    return flush_standard_output();
}

std::optional<failure> explain_index_keys(const std::vector<index_key>& ordered,
                                          const request& asked) {
    std::vector<numbered_line> lines;
    lines.reserve(ordered.size());
    // The views point into the keys of ordered, which must stay unchanged until the explanation is
    // printed.
    for (const index_key& key : ordered) lines.push_back({key.line_number, key.key});
    // The temporary request lives until explain_lines returns, long enough for the reference that
    // rows keeps.
    explain_lines(lines, index_key_request(asked));
    return flush_standard_output();
}

bool check_entries(const entry_table& table, const request& asked) {
    std::vector<std::string> lines;
    if (asked.replace_authors) {
        // The restored texts are matched with table.line_numbers by position, so there must be one
        // for each entry, in the same order.
        lines = restore_repeated_authors(table.entries);
    } else {
        lines.reserve(table.entries.size());
        for (std::span<char> entry : table.entries) lines.emplace_back(entry.data(), entry.size());
    }
    return check_lines(lines, table.line_numbers, asked);
}

bool check_index_keys(const std::vector<index_key>& keys, const request& asked) {
    std::vector<std::string> lines;
    std::vector<std::size_t> numbers;
    lines.reserve(keys.size());
    numbers.reserve(keys.size());
    for (const index_key& key : keys) {
        // Keys are checked in the order they are passed; nothing is sorted here, or the check
        // would lose its meaning.
        lines.push_back(key.key);
        numbers.push_back(key.line_number);
    }
    return check_lines(lines, numbers, index_key_request(asked));
}
