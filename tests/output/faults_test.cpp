// SPDX-License-Identifier: MIT
// Faults of the system while the output is written: a full disk, and
// failures at the last steps of writing, leave the old output and nothing
// else.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "binary_run.h"
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

TEST(OutputFaults, FullFileSystemKeepsTheOldOutput) {
    scratch_directory directory;
    const fs::path small = directory.path() / "small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    directory.write("small/out.phy", old_output);
    directory.write("in.mvt", make_bibliography(100, 2000, 'z').unsorted);  // 200 KB
    binary_result result = run_binary(directory, {"in.mvt", "small/out.phy"});
    std::string left = directory.read("small/out.phy");
    std::vector<std::string> names = names_in(small);
    umount(small.c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.standard_output.ends_with(file_incomplete("small/out.phy")));
    EXPECT_EQ(left, old_output);
    EXPECT_EQ(names, std::vector<std::string>{"out.phy"});
}

// A failure at the last steps of writing leaves the old output, or no new
// one, and nothing else: the new file is synced before it is renamed, and
// renamed only once it is closed.
TEST(OutputFaults, FailuresWhileCommittingLeaveTheOldOutput) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    const struct {
        const char* faults;
        const char* why;
    } cases[] = {
        {"KALMUNEX_FAIL_SYNC=1", "the new file cannot be synced"},
        {"KALMUNEX_FAIL_CLOSE=1", "closing the new file fails"},
        {"KALMUNEX_FAIL_SYNC=1 KALMUNEX_NO_UNNAMED_FILES=1", "a named new file cannot be synced"},
        {"KALMUNEX_FAIL_CLOSE=1 KALMUNEX_NO_UNNAMED_FILES=1", "closing a named new file fails"},
    };
    for (const auto& test : cases) {
        scratch_directory directory;
        directory.write("in.mvt", "b\na\n");
        directory.write("out.phy", old_output);
        binary_result replaced =
            run_binary(directory, {"in.mvt", "out.phy"}, with_faults(test.faults));
        EXPECT_EQ(replaced.status, 1) << test.why;
        EXPECT_TRUE(replaced.standard_output.ends_with(file_incomplete("out.phy"))) << test.why;
        EXPECT_EQ(directory.read("out.phy"), old_output) << test.why;
        binary_result made = run_binary(directory, {"in.mvt", "new.phy"}, with_faults(test.faults));
        EXPECT_EQ(made.status, 1) << test.why;
        EXPECT_EQ(names_in(directory.path()), (std::vector<std::string>{"in.mvt", "out.phy"}))
            << test.why;
    }
}

}  // namespace
