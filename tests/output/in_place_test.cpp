// An output that a new file cannot replace is written in place, under a
// lock, into room taken first.
#include <sys/mount.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include "binary_run.h"
#include "entry_texts.h"

namespace {

namespace fs = std::filesystem;

// An output with a second name is written in place: a full disk leaves its
// old text, and two runs at once never mix their texts.
TEST(InPlace, InPlaceOutputs) {
    std::string first;
    std::string second;
    std::string first_sorted;
    std::string second_sorted;
    for (int i = 0; i < 400; ++i) {
        std::string a = "Eintrag " + std::to_string(100000 + i) + std::string(5000, 'a');
        std::string b = "Eintrag " + std::to_string(100000 + i) + std::string(5000, 'b');
        first = a + "\n" + first;
        second = b + "\n" + second;
        first_sorted += a + "\n";
        second_sorted += b + "\n";
    }
    scratch_directory directory;
    directory.write("first.mvt", first);
    directory.write("second.mvt", second);
    directory.write("out.phy", old_output);
    fs::create_hard_link(directory.path() / "out.phy", directory.path() / "other.phy");
    for (int round = 0; round < 6; ++round) {
        int one = start_binary(directory, {"first.mvt", "out.phy"});
        int other = start_binary(directory, {"second.mvt", "other.phy"});
        int raw_one = 0;
        int raw_other = 0;
        waitpid(one, &raw_one, 0);
        waitpid(other, &raw_other, 0);
        std::string left = directory.read("out.phy");
        EXPECT_TRUE(left == first_sorted || left == second_sorted) << "round " << round;
    }

    const fs::path small = directory.path() / "small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    directory.write("small/out.phy", old_output);
    fs::create_hard_link(small / "out.phy", small / "other.phy");
    binary_result full = run_binary(directory, {"first.mvt", "small/out.phy"});
    std::string left = directory.read("small/out.phy");
    umount(small.c_str());
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(left, old_output);
}

}  // namespace
