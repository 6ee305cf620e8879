// SPDX-License-Identifier: MIT
// The run called in this process, as the program's main calls it.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_run.h"

namespace {

int run_with(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return run_kalmunex(static_cast<int>(arguments.size()), argv.data());
}

// Nothing of one run stays for the next.
TEST(RunKalmunex, RunsTwiceInOneProcess) {
    scratch_directory directory;
    const std::string in = (directory.path() / "in.mvt").string();
    const std::string out = (directory.path() / "out.phy").string();
    directory.write("in.mvt", "b\na\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_with({"kalmunex", in, out}), 0);
    EXPECT_EQ(directory.read("out.phy"), "a\nb\n");
    EXPECT_EQ(run_with({"kalmunex", "-K", in, out}), 0);
    EXPECT_EQ(directory.read("out.phy"), "a\nb\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              progress_lines(in, false, out) + progress_lines(in, true, out));
}

// The program's own name is never taken for an option or a file name.
TEST(RunKalmunex, NeverLooksAtTheProgramsName) {
    scratch_directory directory;
    const std::string in = (directory.path() / "in.mvt").string();
    const std::string out = (directory.path() / "out.phy").string();
    directory.write("in.mvt", "b\na\n");
    for (const char* name : {"-K", "-x", "-"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_with({name, in, out}), 0) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), progress_lines(in, false, out)) << name;
    }
}

}  // namespace
