// SPDX-License-Identifier: MIT
#include "entryfile/entryfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using table = std::vector<std::string>;

// A temporary stream that holds `bytes`, positioned at the start.
std::FILE* stream_holding(const std::string& bytes) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    return stream;
}

// A stream that holds `bytes` in memory: no file, so no size is known
// before it is read.
std::FILE* memory_stream_holding(std::string& bytes) {
    return fmemopen(bytes.data(), bytes.size(), "r");
}

// Reads `bytes` with room to grow (copies) and without (views into the input
// as read), each from a file from its start, from a stream that a byte has
// been read from and from a stream of unknown size: every way must give the
// same.
read_status read_all(const std::string& bytes, table& entries, std::size_t capacity = 10000) {
    std::FILE* stream = stream_holding(bytes);
    entry_table read;
    read_status status = read_entries(stream, read, capacity);
    std::fclose(stream);
    entries = texts_of(read.entries);

    for (entry_room room : {entry_room::to_grow, entry_room::to_shorten}) {
        std::string in_memory = bytes;
        for (int way = 0; way < 3; ++way) {
            if (way == 2 && bytes.empty()) continue;  // fmemopen takes no empty buffer
            stream = way == 0   ? stream_holding(bytes)
                     : way == 1 ? stream_holding("-" + bytes)
                                : memory_stream_holding(in_memory);
            if (way == 1) {
                EXPECT_EQ(std::fgetc(stream), '-');
            }
            entry_table other;
            EXPECT_EQ(read_entries(stream, other, capacity, room), status);
            std::fclose(stream);
            if (status != read_status::complete) continue;
            EXPECT_TRUE(texts_of(other.entries) == entries);
            EXPECT_EQ(other.line_numbers, read.line_numbers);
            for (std::span<char> entry : other.entries) {
                EXPECT_EQ(entry.data()[entry.size()], '\0');
            }
            if (room == entry_room::to_grow) {
                // The room behind each entry is its own: filling it leaves
                // every text as it was (and stays in the table's memory).
                for (std::span<char> entry : other.entries)
                    std::fill_n(entry.data() + entry.size() + 1, entry_growth, 'g');
                EXPECT_TRUE(texts_of(other.entries) == entries);
            }
        }
    }
    return status;
}

std::string written_by_write_entries(const table& entries) {
    std::FILE* stream = std::tmpfile();
    write_entries(stream, make_entry_table(entries).entries);
    std::string written(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    EXPECT_EQ(std::fread(written.data(), 1, written.size(), stream), written.size());
    std::fclose(stream);
    return written;
}

struct reading_case {
    const char* what;
    std::string input;
    table expected;
};

TEST(ReadEntries, KeptLines) {
    const std::string long_line(2000, 'x');
    const std::vector<reading_case> cases = {
        {"empty input", "", {}},
        {"empty line", "\n", {""}},
        {"lines in input order", "b\na\n", {"b", "a"}},
        {"last line without line end", "a\nlast", {"a", "last"}},
        {"index entries only", "\\indexentry{a}{1}\n\\indexentry\n", {}},
        {"index entry variants",
         "\\indexentry\n\\indexentry{\n\\indexentryX\n\\indexentr\n\\Indexentry{a}\n "
         "\\indexentry{a}\n",
         {"\\indexentr", "\\Indexentry{a}", " \\indexentry{a}"}},
        {"index entry with CR LF", "\\indexentry{a}\r\nkept\r\n", {"kept"}},
        {"long line is one entry", long_line + "\nnext\n", {long_line, "next"}},
        {"CR LF line ends", "a\r\nb\r\n", {"a", "b"}},
        {"CR elsewhere stays", "a\rb\n\r\nc\r", {"a\rb", "", "c\r"}},
        {"only one CR is line end", "a\r\r\n", {"a\r"}},
        {"NUL ends its entry", std::string("ab\0cd\nnext\n", 11), {"ab", "next"}},
        {"NUL first", std::string("\0x\n", 3), {""}},
        {"bytes 128 to 255 are data", "\xff\x80\n\xff", {"\xff\x80", "\xff"}},
    };
    for (const reading_case& test : cases) {
        table entries = {"left from before"};
        EXPECT_EQ(read_all(test.input, entries), read_status::complete) << test.what;
        EXPECT_EQ(entries, test.expected) << test.what;
    }
}

TEST(ReadEntries, LinesLongerThanTheReadBlock) {
    std::string huge(200000, 'a');
    huge[100000] = 'b';
    table entries;
    EXPECT_EQ(read_all(huge + "\r\n" + huge, entries), read_status::complete);
    EXPECT_EQ(entries, (table{huge, huge}));
    // A NUL ends the entry, also far from the line's end; the carriage
    // return before it stays, as it is not the one before the newline.
    std::string with_nul = huge + "\r";
    with_nul += '\0';
    with_nul += huge + "\r\nnext";
    EXPECT_EQ(read_all(with_nul, entries), read_status::complete);
    EXPECT_EQ(entries, (table{huge + "\r", "next"}));
    // A NUL early in a line of megabytes, which is read over to its end.
    std::string cut_early = "ab";
    cut_early += '\0';
    cut_early += std::string(2500000, 'c') + std::string(1, '\0') + "c\r\nnext\n";
    EXPECT_EQ(read_all(cut_early, entries), read_status::complete);
    EXPECT_EQ(entries, (table{"ab", "next"}));
}

// A file of a megabyte and more is read into one block sized from the file:
// 10000 short lines of 1.9 MB go through it whole.
TEST(ReadEntries, ManyShortLinesOfALargeFile) {
    table lines;
    std::string input;
    for (int i = 0; i < 10000; ++i) {
        std::string line =
            "{{Eintrag}{" + std::to_string(i) + "}}" + std::string(172, 'a' + i % 26);
        lines.push_back(line);
        input += line + (i % 3 == 0 ? "\r\n" : "\n");
    }
    ASSERT_GT(input.size(), 1900000u);
    table entries;
    EXPECT_EQ(read_all(input, entries), read_status::complete);
    EXPECT_EQ(entries, lines);
}

// Read as views from a stream whose size is not known, a line that outgrows
// block after block moves on with each, and the blocks it leaves, which no
// entry is taken from, are given back: the line is held once.
TEST(ReadEntries, ALongLineOfAStreamIsHeldOnce) {
    std::string input(3000000, 'l');
    input += "\nnext";
    std::FILE* stream = memory_stream_holding(input);
    entry_table read;
    ASSERT_EQ(read_entries(stream, read, 10000, entry_room::to_shorten), read_status::complete);
    std::fclose(stream);
    EXPECT_TRUE(texts_of(read.entries) == (table{std::string(3000000, 'l'), "next"}));
    EXPECT_EQ(read.storage.size(), 1u);
}

// A stream from a terminal that has been given `typed`, in which Ctrl-D
// (\x04) at the start of a line makes a read give nothing and, behind a part
// of a line, makes the read give that part.  The terminal's own end is
// `ends`: where the stream is closed, it is too.
struct terminal_input {
    int ends = -1;
    std::FILE* stream = nullptr;

    explicit terminal_input(const std::string& typed) {
        ends = posix_openpt(O_RDWR | O_NOCTTY);
        if (ends < 0 || grantpt(ends) != 0 || unlockpt(ends) != 0) return;
        const int reading = open(ptsname(ends), O_RDONLY | O_NOCTTY);
        if (reading < 0) return;
        termios mode{};
        tcgetattr(reading, &mode);
        mode.c_lflag = ICANON;  // lines as typed, no echo
        mode.c_cc[VEOF] = '\x04';
        tcsetattr(reading, TCSANOW, &mode);
        if (write(ends, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size()))
            stream = fdopen(reading, "r");
        if (stream == nullptr) close(reading);
    }
    ~terminal_input() {
        if (stream != nullptr) std::fclose(stream);
        if (ends >= 0) close(ends);
    }
};

// An end of input typed on a terminal ends the read it came in, not the
// input: the lines typed after it are read too, up to a read that gives
// nothing at all, with and without room to grow.
TEST(ReadEntries, ATerminalIsReadOnPastAnEndOfInput) {
    const reading_case cases[] = {
        {"a line after an end",
         "b\n\x04"
         "a\n\x04\x04",
         {"b", "a"}},
        {"a line begun before an end",
         "b\nc\x04\x04"
         "d\n\x04\x04",
         {"b", "cd"}},
        {"an end before anything", "\x04q\n\x04\x04", {}},
    };
    for (const reading_case& one : cases) {
        for (entry_room room : {entry_room::to_grow, entry_room::to_shorten}) {
            terminal_input terminal(one.input);
            ASSERT_NE(terminal.stream, nullptr) << "no terminal";
            entry_table read;
            EXPECT_EQ(read_entries(terminal.stream, read, 10000, room), read_status::complete)
                << one.what;
            EXPECT_EQ(texts_of(read.entries), one.expected)
                << one.what << (room == entry_room::to_grow ? ", with room" : "");
        }
    }
}

TEST(ReadEntries, CapacityCountsOnlyKeptLines) {
    std::string input;
    for (int i = 0; i < 10000; ++i) {
        input += "\\indexentry{x}{" + std::to_string(i) + "}\n";
        input += "line " + std::to_string(i) + "\n";
    }
    input += "\\indexentry{after}{1}\n";
    table entries;
    EXPECT_EQ(read_all(input, entries), read_status::complete);
    EXPECT_EQ(entries.size(), 10000u);
    EXPECT_EQ(entries.back(), "line 9999");

    table too_many;
    EXPECT_EQ(read_all(input + "one more", too_many), read_status::too_many_entries);
    table small;
    EXPECT_EQ(read_all("a\nb\n\\indexentry\n", small, 2), read_status::complete);
    EXPECT_EQ(small, (table{"a", "b"}));
    EXPECT_EQ(read_all("a\nb\nc\n", small, 2), read_status::too_many_entries);
    EXPECT_EQ(read_all("a\nb\nno line end", small, 2), read_status::too_many_entries);
}

TEST(ReadEntries, ReadErrorIsNotEndOfInput) {
    // A directory opens for reading on this system but cannot be read.
    std::FILE* directory = std::fopen(std::filesystem::temp_directory_path().c_str(), "r");
    ASSERT_NE(directory, nullptr);
    for (entry_room room : {entry_room::to_grow, entry_room::to_shorten}) {
        entry_table entries;
        EXPECT_EQ(read_entries(directory, entries, 10000, room), read_status::input_unreadable);
    }
    std::fclose(directory);
}

TEST(WriteEntries, OneLinePerEntryAndNothingElse) {
    const std::string long_entry(5000, 'y');
    EXPECT_EQ(written_by_write_entries({"a", "", "\xff\r", long_entry}),
              "a\n\n\xff\r\n" + long_entry + "\n");
    EXPECT_EQ(written_by_write_entries({}), "");
}

// Entries, with their newline, just below, at and just above the size of the
// write block, between short ones: each must arrive whole and in place (run
// under AddressSanitizer, a write past the block fails here).
TEST(WriteEntries, EntriesAtTheBlockSize) {
    for (std::size_t size :
         {io_block_size - 2, io_block_size - 1, io_block_size, io_block_size + 1}) {
        const std::string big(size, 'b');
        const table entries = {"a", big, "c", big, big, "", "d"};
        std::string expected;
        for (const std::string& entry : entries) expected += entry + "\n";
        EXPECT_TRUE(written_by_write_entries(entries) == expected) << "entries of " << size;
    }
    // A block filled to the last byte by short entries, then one more.
    table fill(io_block_size / 4, "abc");
    fill.push_back("z");
    std::string expected;
    for (const std::string& entry : fill) expected += entry + "\n";
    EXPECT_TRUE(written_by_write_entries(fill) == expected);
}

// Lines that end just before, at and just after the read block's end, and
// line ends split across it.
TEST(ReadEntries, LinesAtTheBlockSize) {
    for (std::size_t size :
         {io_block_size - 2, io_block_size - 1, io_block_size, io_block_size + 1}) {
        const std::string line(size, 'r');
        const std::vector<reading_case> cases = {
            {"newline", line + "\nnext\n", {line, "next"}},
            {"CR LF", line + "\r\nnext\n", {line, "next"}},
            {"index entry", "\\indexentry" + line + "\nnext", {"next"}},
            {"two of them", line + "\n" + line + "\n", {line, line}},
            {"no line end", line, {line}},
        };
        for (const reading_case& test : cases) {
            table entries;
            EXPECT_EQ(read_all(test.input, entries), read_status::complete);
            EXPECT_TRUE(entries == test.expected) << test.what << ", a line of " << size;
        }
    }
}

}  // namespace

// read_index_lines keeps what read_index_entries keeps, each line without its
// mark, and numbers them alike; from a file's start and from a stream that a
// byte has been read from.
TEST(ReadIndexLines, AsReadIndexEntriesReadsThem) {
    using namespace std::string_literals;
    const std::string long_key(3 * io_block_size, 'k');
    const std::vector<std::string> inputs = {
        "",
        "\\indexentry{a}{1}",
        "\\indexentry{a}{1}\n\\indexentry{b}{2}\n",
        "x\n\\indexentry{a}{1}\r\n\r\n\\indexentry{b}{2}\r\ny\nz\n\\indexentry{c}{3}",
        "\\indexentry{a\0b}{1}\n\\indexentry\n\\index{x}\n \\indexentry{y}{1}\n\\indexentry\r"s,
        "\\indexentry{" + long_key + "}{1}\r\n{{A}{B}}{C}\n\\indexentry{" + long_key + "\r\r\n",
        std::string("\\indexentry{") + '\0' + long_key + "}\n\n\n\\indexentry{d}{4}\n",
    };
    for (const std::string& input : inputs) {
        for (bool at_start : {true, false}) {
            std::FILE* stream = stream_holding(at_start ? input : "-" + input);
            if (!at_start) {
                EXPECT_EQ(std::fgetc(stream), '-');
            }
            entry_table table;
            ASSERT_EQ(read_index_entries(stream, table), read_status::complete);
            std::rewind(stream);
            if (!at_start) {
                EXPECT_EQ(std::fgetc(stream), '-');
            }
            index_lines lines;
            ASSERT_EQ(read_index_lines(stream, lines), read_status::complete);
            std::fclose(stream);

            std::vector<std::string> texts;
            std::vector<std::size_t> numbers;
            std::string_view text(lines.text.get(), lines.size);
            std::size_t jump = 0;
            for (std::size_t begin = 0; begin < text.size();) {
                std::size_t end = text.find('\n', begin);
                ASSERT_NE(end, std::string_view::npos);
                texts.push_back("\\indexentry" + std::string(text.substr(begin, end - begin)));
                if (jump < lines.numbering.size() && lines.numbering[jump].first == numbers.size())
                    numbers.push_back(lines.numbering[jump++].second);
                else
                    numbers.push_back(numbers.back() + 1);
                begin = end + 1;
            }
            EXPECT_EQ(jump, lines.numbering.size());
            EXPECT_EQ(texts, texts_of(table.entries)) << input.substr(0, 80);
            EXPECT_EQ(numbers, table.line_numbers) << input.substr(0, 80);
        }
    }
}
