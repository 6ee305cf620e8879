// SPDX-License-Identifier: MIT
// Runs of the binary in a hostile surrounding: every fault ends with status 1
// and its message, or with a whole output, and the input is never changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "binary_run.h"
#include "expected_messages.h"
#include "german_order.h"
#include "plain_models.h"

namespace {

TEST(Faults, OutputThatIsADirectory) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    std::filesystem::create_directory(directory.path() / "out.phy");
    binary_result result = run_binary(directory, {"in.mvt", "out.phy"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_output, refused_output("out.phy"));
    EXPECT_EQ(directory.read("in.mvt"), "b\na\n");
}

TEST(Faults, MemoryExhaustion) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
    // Three lines of 30 MB under an address space of 64 MiB.
    std::string line(30'000'000, 'x');
    std::string input;
    for (char first : {'c', 'a', 'b'}) input += first + line + "\n";
    scratch_directory directory;
    directory.write("big.mvt", input);
    binary_result result =
        run_binary(directory, {"big.mvt", "big.phy"},
                   {.standard_output_to = "", .shell_prefix = "ulimit -v 65536;", .wrapper = ""});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_output, too_large);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_FALSE(directory.holds("big.phy"));

    // The same file with the memory it needs.
    binary_result enough = run_binary(directory, {"big.mvt", "big.phy"});
    EXPECT_EQ(enough.status, 0);
    EXPECT_EQ(directory.read("big.phy"), 'a' + line + "\nb" + line + "\nc" + line + "\n");
    EXPECT_EQ(directory.read("big.mvt"), input);
}

TEST(Faults, HundredMegabytesInAFewLongLines) {
    std::string input;
    const std::string tail(25'000'000, 'q');
    for (const char* head : {"\\\"Ubel ", "Ufer ", "{Aal}@Zorn ", "Ubel "})
        input += head + tail + "\n";
    scratch_directory directory;
    directory.write("long.mvt", input);
    binary_result result = run_binary(directory, {"long.mvt", "long.phy"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(directory.read("long.phy") ==
                "Zorn " + tail + "\nUbel " + tail + "\n\\\"Ubel " + tail + "\nUfer " + tail + "\n");
    EXPECT_TRUE(directory.read("long.mvt") == input);
}

// The arguments of a run on in.mvt, with -K when `replace_authors`.
std::vector<std::string> reading_input(bool replace_authors) {
    if (replace_authors) return {"-K", "in.mvt"};
    return {"in.mvt"};
}

// An input that holds more than its size said when it was opened (another
// program writing it) is read whole all the same, into blocks after the
// first, with and without room for -K to grow its entries.
TEST(Faults, AnInputLargerThanItsSizeSaid) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    std::string input;
    for (int i = 0; i < 6000; ++i) {
        // Short authors, which -K's replacement lengthens.
        input += std::string("{{") + static_cast<char>('A' + i % 20) + "}{v}}{Titel " +
                 std::to_string(i) + std::string(i % 50, 't') + "}";
        input += i % 7 == 0 ? "\r\n" : "\n";
    }
    input += "{{B}{v}}{mit NUL";
    input += '\0';
    input += "weg}\n{{B}{v}}{ohne Zeilenende}";
    scratch_directory directory;
    directory.write("in.mvt", input);
    for (bool replace_authors : {false, true}) {
        const std::vector<std::string> arguments = reading_input(replace_authors);
        const binary_result whole = run_binary(directory, arguments);
        ASSERT_EQ(whole.status, 0);
        for (const char* size : {"0", "1000", "70000"}) {
            const binary_result grown = run_binary(
                directory, arguments, with_faults(std::string("KALMUNEX_FSTAT_SIZE=") + size));
            EXPECT_EQ(grown.status, 0) << size;
            EXPECT_TRUE(grown.standard_output == whole.standard_output)
                << "-K " << replace_authors << ", size " << size;
        }
    }
    EXPECT_TRUE(directory.read("in.mvt") == input);
}

// A file of one to two MiB is read into one block of 2 MiB, on a large page
// that the block's last byte does not push into a second: no allocation of
// more than two such pages (one for the alignment) is made, with or without
// room for -K to grow its entries.
TEST(Faults, AFileOfUpToTwoMegabytesTakesOneLargePage) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    scratch_directory directory;
    for (const std::size_t size :
         {std::size_t{1} << 20, std::size_t{3} << 19, (std::size_t{2} << 20) - 100'000}) {
        std::string input;
        for (int i = 0; input.size() + 400 < size; ++i)
            input += "{{Autor " + std::to_string(i % 97) + "}{v}}{" + std::string(300, 't') +
                     std::to_string(i) + "}\n";
        input += std::string(size - input.size() - 1, 'z') + "\n";
        directory.write("in.mvt", input);
        for (bool replace_authors : {false, true}) {
            const std::vector<std::string> arguments = reading_input(replace_authors);
            const binary_result whole = run_binary(directory, arguments);
            ASSERT_EQ(whole.status, 0);
            const binary_result bounded =
                run_binary(directory, arguments,
                           with_faults("KALMUNEX_FAIL_ALLOCATION=" + std::to_string((4 << 20) + 1) +
                                       "-" + std::to_string(std::size_t{1} << 40)));
            EXPECT_EQ(bounded.status, 0) << size << " bytes, -K " << replace_authors;
            EXPECT_TRUE(bounded.standard_output == whole.standard_output)
                << size << " bytes, -K " << replace_authors;
        }
    }
}

// Peak resident memory of a run in KiB, as GNU time reports it.
long peak_memory(const scratch_directory& directory, const std::vector<std::string>& arguments,
                 const std::string& shell_prefix = "") {
    const std::filesystem::path report = directory.path().parent_path() / "peak";
    run_setting measured;
    measured.shell_prefix = shell_prefix;
    measured.wrapper = "/usr/bin/time -f %M -o '" + report.string() + "'";
    if (run_binary(directory, arguments, measured).status != 0) return -1;
    return std::stol(read_file(report));
}

// One long line is held once, where it stays, and what follows a NUL is not
// kept at all: the peak stays within 1.5 times the input and 4 MiB.
TEST(Faults, OneLongLineIsHeldOnce) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime takes memory of its own";
    const std::string line(60'000'000, 'q');
    std::string zeros = "x";
    zeros += std::string(60'000'000, '\0');
    scratch_directory directory;
    directory.write("long.mvt", line + "\nb\n");
    directory.write("zeros.mvt", zeros + "\ny\n");
    const long limit = 60'000'000 / 1024 * 3 / 2 + 4096;
    long peak = peak_memory(directory, {"long.mvt", "long.phy"});
    EXPECT_GT(peak, 0);
    EXPECT_LE(peak, limit);
    EXPECT_TRUE(directory.read("long.phy") == "b\n" + line + "\n");
    // Behind the NUL nothing is kept: a few MiB, whatever the line's length.
    peak = peak_memory(directory, {"zeros.mvt", "zeros.phy"});
    EXPECT_GT(peak, 0);
    EXPECT_LE(peak, 8192);
    EXPECT_EQ(directory.read("zeros.phy"), "x\ny\n");
}

// A long line read from a stream, whose size nobody tells, and a long line
// under -K, whose entry grows: each block grows where it is, its pages
// remapped, not copied beside it, so the line is held once there too.
TEST(Faults, ALongLineThatOutgrowsItsBlockIsHeldOnce) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime takes memory of its own";
    struct {
        std::vector<std::string> options;
        std::size_t length;  // just past a doubling of the block, or far into one
        bool from_fifo;
    } cases[] = {
        {{}, 16'800'000, true},
        {{"-K"}, 16'800'000, true},
        {{"-K"}, 28'000'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.from_fifo ? " from a FIFO" : "")
                                        << (c.options.empty() ? "" : " -K"));
        const std::string line(c.length, 'q');
        scratch_directory directory;
        directory.write("long.mvt", line + "\n");
        std::vector<std::string> arguments = c.options;
        std::string prefix;
        if (c.from_fifo) {
            ASSERT_EQ(mkfifo((directory.path() / "long.fifo").c_str(), 0600), 0);
            prefix = "(cat long.mvt >long.fifo &);";
            arguments.push_back("long.fifo");
        } else {
            arguments.push_back("long.mvt");
        }
        arguments.push_back("long.phy");
        const long peak = peak_memory(directory, arguments, prefix);
        EXPECT_GT(peak, 0);
        EXPECT_LE(peak, static_cast<long>(c.length / 1024 * 3 / 2 + 4096));
        EXPECT_TRUE(directory.read("long.phy") == line + "\n");
    }
}

TEST(Faults, RandomBinaryInput) {
    // Bytes without braces and at signs, so that no hidden key changes a line.
    const std::string alphabet = std::string("\0\r\n\xff\x80 \"aAeEsSuU0-\\~", 19);
    std::mt19937 random(5);
    std::string input;
    for (int i = 0; i < 20000; ++i) input += alphabet[random() % alphabet.size()];
    input += "\\indexentry\nno final line end\r";

    std::vector<std::string> expected = kept_lines(input);
    sort_entries(expected, 0, static_cast<int>(expected.size()) - 1, compare_lines);
    std::string expected_output;
    for (const std::string& line : expected) expected_output += line + "\n";

    scratch_directory directory;
    directory.write("random.mvt", input);
    binary_result result = run_binary(directory, {"random.mvt", "random.phy"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(directory.read("random.phy"), expected_output);
    EXPECT_EQ(directory.read("random.mvt"), input);
}

}  // namespace
