// SPDX-License-Identifier: MIT
// Where the run's messages go and how they stand: out of memory on a line of
// its own, every unknown option reported, a write error on standard error
// when standard output fails.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "binary_run.h"
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

TEST(Messages, OutOfMemoryWhileSortingStandsOnALineOfItsOwn) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    // Reading 10000 short lines needs no block of 400 KB to 1 MB; sorting
    // them does, for what it keeps of each line.
    std::string input;
    for (int i = 0; i < 10000; ++i) input += "Zeile " + std::to_string(10000 - i) + "\n";
    scratch_directory directory;
    directory.write("in.mvt", input);
    directory.write("out.phy", old_output);
    binary_result result = run_binary(directory, {"-K", "in.mvt", "out.phy"},
                                      with_faults("KALMUNEX_FAIL_ALLOCATION=400000-1000000"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_output,
              "\n %%   KALMUNEX sortiert \"in.mvt\" alphabetisch\n" + too_large);
    EXPECT_EQ(directory.read("out.phy"), old_output);
    EXPECT_EQ(names_in(directory.path()), (std::vector<std::string>{"in.mvt", "out.phy"}));
}

TEST(Messages, ManyUnknownOptionsEachReported) {
    scratch_directory directory;
    std::vector<std::string> arguments(100000, "-q");
    arguments.push_back("in.mvt");
    // More than one shell word may hold: the binary is started directly.
    const fs::path printed = directory.path().parent_path() / "printed";
    int raw = wait_for(start_binary(directory, arguments, printed));
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    std::string expected;
    for (int i = 0; i < 100000; ++i) expected += unknown_option("-q");
    EXPECT_TRUE(read_file(printed) == expected);
}

TEST(Messages, WriteErrorReportedOnStandardErrorWhenStandardOutputFails) {
    scratch_directory directory;
    directory.write("in.mvt", make_bibliography(1000, 200, 'w').unsorted);
    run_setting setting;
    setting.standard_output_to = "/dev/full";
    binary_result result = run_binary(directory, {"in.mvt", "/dev/full"}, setting);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, file_incomplete("/dev/full"));
}

}  // namespace
