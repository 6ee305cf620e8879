// SPDX-License-Identifier: MIT
// End-to-end runs with hidden sort keys and repeated authors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_run.h"

namespace {

const std::string progress_killing_to_file = progress_lines("buch.mvt", true, "buch.phy");

TEST(HiddenKeys, SortByTheKeyAndAreNotWritten) {
    const std::string long_tail(2500, 'q');
    scratch_directory directory;
    directory.write("keys.mvt", "{Adam}@Zorn\nAdams\nAdam\n{Zz}@Aal " + long_tail + "\n");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"keys.mvt", "keys.phy"}, {"-K", "keys.mvt", "keys.phy"}}) {
        binary_result result = run_binary(directory, arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(directory.read("keys.phy"), "Adam\nAdams\nZorn\nAal " + long_tail + "\n");
    }
}

// Authors as LaTeX writes them: a keyed author sorts by its key, loses it, and
// is then compared like any other.
const std::string book_list =
    "{{Meier}{Otto}}{Briefe}\n"
    "{{{Mayer}@Meier}{Hans}}{Buch}\n"
    "\\indexentry{Meier}{7}\n"
    "{{Meier}{Hans}}{Aufs\\\"atze}\n"
    "{{M\\\"uller}{Hans}}{Gedichte}\n"
    "{{M\"uller}{Hans}}{Balladen}\n"
    "{{Meier}{Hans}}{Chronik}\n";

TEST(RepeatedAuthors, KillingRunMatchesByteForByte) {
    // The key Mayer puts Buch first; Mei sorts before Mue.
    const std::string killed =
        "{{Meier}{Hans}}{Buch}\n"
        "{\\Ikillname{}}{Aufs\\\"atze}\n"
        "{\\Ikillname{}}{Chronik}\n"
        "{{Meier}{Otto}}{Briefe}\n"
        "{{M\"uller}{Hans}}{Balladen}\n"
        "{\\Ikillname{}}{Gedichte}\n";
    scratch_directory directory;
    directory.write("buch.mvt", book_list);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"buch.mvt", "buch.phy", "-K"},
          {"-K", "buch.mvt", "buch.phy"},
          {"buch.mvt", "-k", "buch.phy"},
          {"-k", "-K", "buch.mvt", "buch.phy", "-k"}}) {
        binary_result result = run_binary(directory, arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.standard_output, progress_killing_to_file);
        EXPECT_EQ(directory.read("buch.phy"), killed);
    }
}

TEST(RepeatedAuthors, KeptWithoutTheOption) {
    scratch_directory directory;
    directory.write("buch.mvt", book_list);
    binary_result result = run_binary(directory, {"buch.mvt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_output, progress_lines("buch.mvt", false, "") +
                                          "{{Meier}{Hans}}{Buch}\n"
                                          "{{Meier}{Hans}}{Aufs\\\"atze}\n"
                                          "{{Meier}{Hans}}{Chronik}\n"
                                          "{{Meier}{Otto}}{Briefe}\n"
                                          "{{M\"uller}{Hans}}{Balladen}\n"
                                          "{{M\\\"uller}{Hans}}{Gedichte}\n");
}

// Empty author groups grow the most, into all the room behind the entry,
// and the NUL behind the new text still ends it short of the entry read
// after it.
TEST(RepeatedAuthors, TheLargestGrowthStaysInItsRoom) {
    scratch_directory directory;
    directory.write("buch.mvt", "{{}{}}b\n{{}{}}a\nz\n");
    binary_result result = run_binary(directory, {"-K", "buch.mvt", "buch.phy"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(directory.read("buch.phy"), "{{}{}}a\n{\\Ikillname{}}b\nz\n");
}

TEST(RepeatedAuthors, KillingToStandardOutput) {
    scratch_directory directory;
    directory.write("buch.mvt", "{{Ott}{Hans}}{B}\n{{Ott}{Hans}}{A}\n");
    binary_result result = run_binary(directory, {"-K", "buch.mvt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standard_output, progress_lines("buch.mvt", true, "") +
                                          "{{Ott}{Hans}}{A}\n"
                                          "{\\Ikillname{}}{B}\n");
}

}  // namespace
