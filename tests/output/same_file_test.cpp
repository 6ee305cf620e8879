// SPDX-License-Identifier: MIT
// One file under two names is refused before anything is opened or read:
// found by the names, by the output's status or by the opened input's; a
// status that cannot be had refuses too, and a pipe is refused without
// waiting for a writer.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_run.h"
#include "expected_messages.h"

namespace {

TEST(SameFile, OneFileUnderTwoNamesIsRefused) {
    const struct {
        std::vector<std::string> arguments;
        const char* faults;  // for the fault library, or empty
    } cases[] = {
        {{"x.mvt", "./x.mvt"}, ""},
        {{"x.mvt", "hard.phy"}, ""},
        {{"x.mvt", "soft.phy"}, ""},
        {{"x.mvt", "../work/x.mvt"}, ""},
        {{"soft.phy", "x.mvt"}, ""},
        // The same missing name twice.
        {{"none.mvt", "none.mvt"}, ""},
        // The names' status cannot be had: the opened input's tells.
        {{"x.mvt", "./x.mvt"}, "KALMUNEX_FAIL_STAT=x.mvt"},
        // No status at all: the guard fails closed.
        {{"x.mvt", "./x.mvt"}, "KALMUNEX_FAIL_FSTAT=1"},
        {{"x.mvt", "./x.mvt"}, "KALMUNEX_FAIL_STAT=./x.mvt"},
    };
    scratch_directory directory;
    directory.write("x.mvt", "b\na\n");
    std::filesystem::create_hard_link(directory.path() / "x.mvt", directory.path() / "hard.phy");
    std::filesystem::create_symlink("x.mvt", directory.path() / "soft.phy");
    for (const auto& test : cases) {
        const std::string what = test.arguments[0] + " " + test.arguments[1] + " " + test.faults;
        bool with_fault_library = *test.faults != '\0';
        // The sanitizer's runtime must be loaded before the fault library.
        if (with_fault_library && address_sanitized) continue;
        binary_result result =
            run_binary(directory, test.arguments,
                       with_fault_library ? with_faults(test.faults) : run_setting{});
        EXPECT_EQ(result.status, 1) << what;
        EXPECT_EQ(result.standard_output, same_file) << what;
        EXPECT_EQ(directory.read("x.mvt"), "b\na\n") << what;
    }
}

TEST(SameFile, PipeUnderTwoNamesIsRefusedAtOnce) {
    scratch_directory directory;
    ASSERT_EQ(mkfifo((directory.path() / "ff").c_str(), 0644), 0);
    run_setting setting;
    setting.wrapper = "timeout 10";  // a run that waits for a writer fails
    binary_result result = run_binary(directory, {"ff", "./ff"}, setting);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_output, same_file);
}

}  // namespace
