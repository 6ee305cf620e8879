/*
 * Checks that remove_option and check_unknown_options edit the argument list in place and spare
 * element 0, even when it looks like an option.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"

namespace {

using arguments = std::vector<std::string>;

TEST(RemoveOption, RemovesEveryExactCopyButNeverTheProgramsName) {
    arguments list = {"-K", "a", "-K", "-k", "-KK", "b", "-K"};
    EXPECT_TRUE(remove_option(list, "-K"));
    EXPECT_EQ(list, (arguments{"-K", "a", "-k", "-KK", "b"}));
    // The "-K" still at index 0 does not count as found, so the result is false.
    EXPECT_FALSE(remove_option(list, "-K"));
    EXPECT_EQ(list, (arguments{"-K", "a", "-k", "-KK", "b"}));
    EXPECT_TRUE(remove_option(list, "-k"));
    EXPECT_EQ(list, (arguments{"-K", "a", "-KK", "b"}));
}

TEST(CheckUnknownOptions, RemovesWhatBeginsWithAMinusSign) {
    arguments list = {"-prog", "a", "-x", "", "-", "b"};
    testing::internal::CaptureStdout();
    // Counts "-x" and the lone "-"; "-prog" is skipped by position, and the empty string stays.
    EXPECT_EQ(check_unknown_options(list), 2);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(list, (arguments{"-prog", "a", "", "b"}));
    EXPECT_EQ(printed,
              "\n %%  *** BREAK: Get unknown option \"-x\"!\n"
              "\n %%  *** BREAK: Get unknown option \"-\"!\n");
}

}  // namespace
