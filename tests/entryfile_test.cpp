/*
 * Checks which lines read_entries keeps and what bytes write_entries puts out, using temporary
 * streams in place of named files. Input bytes go through stream_holding into a stream, read_all
 * hands it to read_entries, and the tests compare the returned number as well as the table. That
 * number is the count of kept entries, or else one of the codes entries_too_many and
 * input_unreadable. The write test goes the other way: it reads the raw bytes back and compares
 * them with the expected text.
 */
#include "entryfile/entryfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using table = std::vector<std::string>;

// A temporary stream that holds `bytes`, positioned at the start.
std::FILE* stream_holding(const std::string& bytes) {
    std::FILE* stream = std::tmpfile();
    // The length comes from the string, not from a terminator, so inputs with NUL bytes arrive
    // whole.
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    // C requires a repositioning between writing and reading one stream; without it the reader
    // would also start at the end.
    std::rewind(stream);
    return stream;
}

// Returns what read_entries returned, a count or a code, so callers must compare it before they
// rely on `entries`.
int read_all(const std::string& bytes, table& entries, int capacity = entry_capacity) {
    std::FILE* stream = stream_holding(bytes);
    int count = read_entries(stream, entries, capacity);
    std::fclose(stream);
    return count;
}

struct reading_case {
    const char* what;
    std::string input;
    table expected;
};

// The NUL cases give their byte counts, 11 and 3, because a string built from the bare literal
// would stop at the NUL.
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
        table entries;
        int count = read_all(test.input, entries);
        EXPECT_EQ(count, static_cast<int>(test.expected.size())) << test.what;
        EXPECT_EQ(entries, test.expected) << test.what;
    }
}

TEST(ReadEntries, LinesLongerThanTheReadBlock) {
    std::string huge(200000, 'a');
    // The odd byte in the middle makes a lost, repeated or shifted piece show up in the
    // comparison.
    huge[100000] = 'b';
    table entries;
    EXPECT_EQ(read_all(huge + "\r\n" + huge, entries), 2);
    EXPECT_EQ(entries, (table{huge, huge}));
}

// 10000 kept lines fill the default capacity exactly; the 10001 index entries around them must not
// count.
TEST(ReadEntries, CapacityCountsOnlyKeptLines) {
    std::string input;
    for (int i = 0; i < 10000; ++i) {
        input += "\\indexentry{x}{" + std::to_string(i) + "}\n";
        input += "line " + std::to_string(i) + "\n";
    }
    input += "\\indexentry{after}{1}\n";
    table entries;
    EXPECT_EQ(read_all(input, entries), 10000);
    EXPECT_EQ(entries.back(), "line 9999");

    table too_many;
    EXPECT_EQ(read_all(input + "one more", too_many), entries_too_many);
    table small;
    EXPECT_EQ(read_all("a\nb\n\\indexentry\n", small, 2), 2);
    EXPECT_EQ(read_all("a\nb\nc\n", small, 2), entries_too_many);
}

TEST(ReadEntries, ReadErrorIsNotEndOfInput) {
    // A directory opens for reading on this system but cannot be read.
    std::FILE* directory = std::fopen(std::filesystem::temp_directory_path().c_str(), "r");
    ASSERT_NE(directory, nullptr);
    table entries;
    EXPECT_EQ(read_entries(directory, entries, entry_capacity), input_unreadable);
    std::fclose(directory);
}

TEST(WriteEntries, OneLinePerEntryAndNothingElse) {
    std::FILE* stream = std::tmpfile();
    const std::string long_entry(5000, 'y');
    write_entries(stream, {"a", "", "\xff\r", long_entry});
    // The stream began empty, so its position after writing is the number of bytes written; it
    // must be taken before the rewind.
    std::string written(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), stream), written.size());
    std::fclose(stream);
    EXPECT_EQ(written, "a\n\n\xff\r\n" + long_entry + "\n");
}

}  // namespace
