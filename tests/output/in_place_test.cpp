// SPDX-License-Identifier: MIT
// An output that a new file cannot replace is written in place, under a
// lock, into room taken first.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include "binary_run.h"
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

// Waits, for up to ten seconds, until the child waits to read a pipe
// ("pipe_read", "anon_pipe_read"); false when it ends or the time is up
// first.
bool wait_until_reading_a_pipe(int child) {
    const std::string wchan = "/proc/" + std::to_string(child) + "/wchan";
    for (int tries = 0; tries < 10000; ++tries) {
        if (read_file(wchan).ends_with("pipe_read")) return true;
        if (waitpid(child, nullptr, WNOHANG) == child) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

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

// A pipe as output is opened only when the text is there.  An input that
// is a pipe holds the run between looking at the output and opening it, and
// a file put in the output's place meanwhile is not written: the file
// opened must be the one looked at.
TEST(InPlace, AnOutputSwappedBeforeItIsOpenedIsNotWritten) {
    scratch_directory directory;
    ASSERT_EQ(mkfifo((directory.path() / "in.mvt").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((directory.path() / "out.phy").c_str(), 0644), 0);
    directory.write("other.phy", old_output);
    // Read and write: the run's open does not wait, its first read does.
    int input = open((directory.path() / "in.mvt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(input, 0);
    const fs::path printed = directory.path() / "printed.txt";
    int child = start_binary(directory, {"in.mvt", "out.phy"}, printed.string());
    bool held = wait_until_reading_a_pipe(child);
    // Renamed, not made anew: the new file cannot get the pipe's inode.
    fs::rename(directory.path() / "other.phy", directory.path() / "out.phy");
    EXPECT_EQ(write(input, "b\na\n", 4), 4);
    close(input);
    int raw = wait_for(child);
    EXPECT_TRUE(held);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    EXPECT_TRUE(read_file(printed).ends_with(file_incomplete("out.phy"))) << read_file(printed);
    EXPECT_EQ(directory.read("out.phy"), old_output);
}

}  // namespace
