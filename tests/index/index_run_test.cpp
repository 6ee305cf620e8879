// SPDX-License-Identifier: MIT
// kalmunex -i as a program: what it reads and writes, its messages, and
// makeindex's index from its output in -d order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "binary_run.h"
#include "collate/collate.h"
#include "entryfile/entryfile.h"

namespace {

const std::string book =
    "{{Zorn}{Otto}}{Briefe}\n"
    "\\indexentry{Zorn}{1}\r\n"
    "{{Abel}{Anna}}{Gedichte}\n"
    "\\indexentry{M\\\"uller!Wilhelm|textbf}{2}\n"
    "\\indexentry{a!b!c!d}{3}\n"
    "\\indexentry{Müller!Wilhelm}{4}\n";

TEST(IndexRun, WritesTheRankedIndexEntriesOnly) {
    for (const char* option : {"-i", "-I"}) {
        scratch_directory directory;
        directory.write("buch.mvt", book);
        binary_result result = run_binary(directory, {option, "buch.mvt", "buch.idx"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.standard_output, progress_lines("buch.mvt", false, "buch.idx"));
        // The number 5 counts all lines of the input, not only the index entries, of which this is
        // the third.
        EXPECT_EQ(result.standard_error,
                  "\n %%  \"buch.mvt\", Zeile 5: mehr als drei Stufen; unver\"andert "
                  "weitergegeben.\n");
        EXPECT_EQ(directory.read("buch.idx"),
                  "\\indexentry{z0000002@Zorn}{1}\n"
                  "\\indexentry{m0000001@M\\\"uller!w0000001@Wilhelm|textbf}{2}\n"
                  "\\indexentry{a!b!c!d}{3}\n"
                  "\\indexentry{m0000001@M\\\"uller!w0000001@Wilhelm}{4}\n");
        // The input must come through a run byte for byte, its CR LF included.
        EXPECT_EQ(directory.read("buch.mvt"), book);
    }
}

// Without a second name the entries follow the progress lines on standard output. The two lines
// that are not index entries are dropped although -K and -u are given.
TEST(IndexRun, OneNameWritesToStandardOutputAndKAndUChangeNothing) {
    scratch_directory directory;
    directory.write("buch.mvt", "\\indexentry{Abel}{1}\n{{Abel}{A}}{B}\n{{Abel}{A}}{C}\n");
    binary_result result = run_binary(directory, {"-K", "-i", "-u", "buch.mvt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_output,
              progress_lines("buch.mvt", false, "") + "\\indexentry{a0000001@Abel}{1}\n");
}

// -c and -x check and explain the keys instead, and still name a faulty
// entry; no file is written.
TEST(IndexRun, CheckAndExplainNameFaultyEntriesAndWriteNothing) {
    struct {
        const char* option;
        int status;
        std::string shown;
    } const cases[] = {
        {"-c", 1, "(-i, the keys by -d): line 4 must stand before line 2.\n"},
        {"-x", 0, " %%   2  Zorn\n %%      reads as   Zorn\n"},
    };
    for (const auto& test : cases) {
        scratch_directory directory;
        directory.write("buch.mvt", book);
        binary_result result = run_binary(directory, {"-i", test.option, "buch.mvt"});
        EXPECT_EQ(result.status, test.status) << test.option;
        EXPECT_NE(result.standard_output.find(test.shown), std::string::npos)
            << result.standard_output;
        EXPECT_EQ(result.standard_error,
                  "\n %%  \"buch.mvt\", Zeile 5: mehr als drei Stufen; unver\"andert "
                  "weitergegeben.\n")
            << test.option;
        EXPECT_EQ(names_in(directory.path()), std::vector<std::string>{"buch.mvt"}) << test.option;
    }
}

// Every line has the key x, so all 20000 share the rank key x0000001, and the first line written
// is still the one with page 0.
TEST(IndexRun, TakesMoreThanTenThousandEntries) {
    scratch_directory directory;
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "\\indexentry{x}{" + std::to_string(i) + "}\n";
    directory.write("big.mvt", lines);
    binary_result result = run_binary(directory, {"-i", "big.mvt", "big.idx"});
    EXPECT_EQ(result.status, 0);
    std::string written = directory.read("big.idx");
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 20000);
    EXPECT_TRUE(written.starts_with("\\indexentry{x0000001@x}{0}\n"));
}

// The old text survives only if the output is not opened for writing before the input has been
// read.
TEST(IndexRun, AnUnreadableInputLeavesTheOutput) {
    scratch_directory directory;
    directory.write("out.idx", "old");
    binary_result result = run_binary(directory, {"-i", "missing.mvt", "out.idx"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(directory.read("out.idx"), "old");
}

// The texts of makeindex's top-level items, in order.
std::vector<std::string> items_of(const std::string& index) {
    std::vector<std::string> items;
    std::istringstream lines(index);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  \\item ")) continue;
        // Removes the eight characters of the prefix just matched. Subitems are indented further
        // and do not match it.
        line.erase(0, 8);
        // The page numbers follow the first comma; if there is none, find gives npos and the whole
        // rest is taken.
        items.push_back(line.substr(0, line.find(", ")));  // the texts hold no comma
    }
    return items;
}

// For random index files, makeindex puts the texts of -i's output in the
// order that -d gives their keys, each name once.
TEST(IndexRun, MakeindexOrdersAsD) {
    // Without makeindex the test is skipped on a developer's machine but fails where CI is "true",
    // so that the comparison cannot silently drop out there.
    if (std::system("command -v makeindex >/dev/null 2>&1") != 0) {
        if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true")
            FAIL() << "no makeindex";
        GTEST_SKIP() << "no makeindex";
    }
    // Several pieces are notations of one letter, such as the three for ü, so that random keys
    // often meet as one name or differ only in a sign, a blank or case.
    const std::vector<std::string> pieces = {
        "a", "A",  "e",      "M",    "u",      "z",     "Z", "s", "\\\"u", "\\\"{u}",
        "ü", "ue", "\\ss{}", "ß",    "\\v{S}", "Š",     "S", " ", "-",     "1",
        "9", "10", "+",      "\\'e", "é",      "\\AA ", "Å", "o"};
    // A fixed start gives the same keys in each run, so a failure can be repeated.
    std::uint32_t state = 2026;
    auto next = [&](std::size_t bound) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return static_cast<std::size_t>(state >> 8) % bound;
    };
    for (int round = 0; round < 20; ++round) {
        std::string input;
        std::vector<std::string> keys;
        for (int entry = 0; entry < 60; ++entry) {
            std::string key = pieces[next(pieces.size())];
            std::size_t length = 1 + next(6);
            for (std::size_t i = 0; i < length; ++i) key += pieces[next(pieces.size())];
            // The x keeps a blank, or a command with its blank such as \AA, from standing at the
            // end of a key.
            key += "x";
            // No key may begin with a blank or a hyphen; a y goes before it.
            if (key.front() == ' ' || key.front() == '-') key.insert(0, "y");
            keys.push_back(key);
            input += "\\indexentry{" + key + "}{" + std::to_string(1 + next(9)) + "}\n";
        }
        // -d's order of the keys, one for each name: its first notation.
        std::vector<std::string> expected;
        // insert reports true only for a spelling not seen before, so each name enters `expected`
        // once, in the notation that came first. That is also the text -i writes for all its
        // entries.
        std::set<std::string> spellings;
        for (const std::string& key : keys)
            if (spellings.insert(spell_as_read(key)).second) expected.push_back(key);
        entry_table table = make_entry_table(expected);
        // The expected order comes from the sort itself, so this test shows that makeindex and -d
        // agree, not that -d is right.
        sort_entries_in_german_order(table.entries, line_weighing::reading);
        expected = texts_of(table.entries);

        scratch_directory directory;
        directory.write("r.mvt", input);
        ASSERT_EQ(run_binary(directory, {"-i", "r.mvt", "r.idx"}).status, 0);
        // makeindex writes r.ind beside its input, so it runs inside the scratch directory; -q
        // keeps its messages out of the test's output.
        std::string command = "cd '" + directory.path().string() + "' && makeindex -q r.idx";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(items_of(directory.read("r.ind")), expected) << input;
    }
}

}  // namespace
