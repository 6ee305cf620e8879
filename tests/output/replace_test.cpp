// SPDX-License-Identifier: MIT
// A named output is replaced whole, by a new file that takes its place only
// once it is: runs of the binary that are killed or signalled, runs that race
// each other, and the named new file where there are no unnamed ones.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "binary_run.h"
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

TEST(Replace, KilledWhileWritingLeavesTheOldOrTheNewFileWhole) {
    const bibliography big = make_bibliography(4000, 25000, 'q');  // 100 MB
    scratch_directory directory;
    directory.write("in.mvt", big.unsorted);
    directory.write("out.phy", old_output);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_binary(directory, {"in.mvt", "copy.phy"}).status, 0);
    auto whole_run = std::chrono::steady_clock::now() - start;
    fs::remove(directory.path() / "copy.phy");

    for (int round = 1; round <= 6; ++round) {
        int child = start_binary(directory, {"in.mvt", "out.phy"});
        std::this_thread::sleep_for(whole_run * round / 7);
        kill(child, SIGKILL);
        wait_for(child);
        std::string left = directory.read("out.phy");
        EXPECT_TRUE(left == old_output || left == big.sorted) << "round " << round;
        // An unnamed new file has a name only in the moment between being
        // linked in whole and being renamed: if the run ended there, it is
        // whole.  A named one is left as far as it was written.
        for (const std::string& name : names_in(directory.path())) {
            if (name == "in.mvt" || name == "out.phy") continue;
            EXPECT_TRUE(name.starts_with(".kalmunex-") &&
                        (portable_output || directory.read(name) == big.sorted))
                << "round " << round << " left " << name;
            fs::remove(directory.path() / name);
        }
    }
}

TEST(Replace, ConcurrentRunsLeaveOneWholeOutput) {
    const bibliography first = make_bibliography(400, 25000, 'a');
    const bibliography second = make_bibliography(400, 25000, 'b');
    scratch_directory directory;
    directory.write("first.mvt", first.unsorted);
    directory.write("second.mvt", second.unsorted);
    directory.write("out.phy", old_output);
    for (int round = 0; round < 3; ++round) {
        int one = start_binary(directory, {"first.mvt", "out.phy"});
        int other = start_binary(directory, {"second.mvt", "out.phy"});
        EXPECT_EQ(wait_for(one), 0);
        EXPECT_EQ(wait_for(other), 0);
        std::string left = directory.read("out.phy");
        EXPECT_TRUE(left == first.sorted || left == second.sorted) << "round " << round;
        EXPECT_EQ(names_in(directory.path()),
                  (std::vector<std::string>{"first.mvt", "out.phy", "second.mvt"}));
    }
}

// Where the file system has no unnamed files, the new file has a name of
// its own from the start: another is tried while one is taken, and it is
// removed however the run fails.
TEST(Replace, NamedNewFile) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    for (const char* faults :
         {"KALMUNEX_NO_UNNAMED_FILES=1", "KALMUNEX_NO_UNNAMED_FILES=1 KALMUNEX_TAKEN_NAMES=3",
          "KALMUNEX_TAKEN_NAMES=3"}) {
        directory.write("out.phy", old_output);
        EXPECT_EQ(run_binary(directory, {"in.mvt", "out.phy"}, with_faults(faults)).status, 0)
            << faults;
        EXPECT_EQ(directory.read("out.phy"), "a\nb\n") << faults;
        EXPECT_EQ(names_in(directory.path()), (std::vector<std::string>{"in.mvt", "out.phy"}))
            << faults;
    }
    // Every name taken: a write error, the old text kept.
    directory.write("out.phy", old_output);
    binary_result taken =
        run_binary(directory, {"in.mvt", "out.phy"},
                   with_faults("KALMUNEX_NO_UNNAMED_FILES=1 KALMUNEX_TAKEN_NAMES=1000"));
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(directory.read("out.phy"), old_output);

    // No memory for the write block, with the named file already made.
    binary_result no_memory =
        run_binary(directory, {"in.mvt", "out.phy"},
                   with_faults("KALMUNEX_NO_UNNAMED_FILES=1 KALMUNEX_FAIL_ALLOCATION=65536-65536"));
    EXPECT_EQ(no_memory.status, 1);
    EXPECT_TRUE(no_memory.standard_output.ends_with(too_large));
    EXPECT_EQ(directory.read("out.phy"), old_output);
    EXPECT_EQ(names_in(directory.path()), (std::vector<std::string>{"in.mvt", "out.phy"}));
}

// The new file is on the disk before it takes the output's name, and that
// name once its folder is: a crash leaves the old text or the new one.
TEST(Replace, TheNewFileIsSyncedAndThenItsFolder) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    scratch_directory directory;
    scratch_directory records;
    const fs::path syncs = records.path() / "syncs.txt";
    directory.write("in.mvt", "b\na\n");
    directory.write("out.phy", old_output);
    for (const char* output : {"out.phy", "new.phy"}) {
        fs::remove(syncs);
        run_setting recorded = with_faults("KALMUNEX_RECORD_SYNCS='" + syncs.string() + "'");
        EXPECT_EQ(run_binary(directory, {"in.mvt", output}, recorded).status, 0) << output;
        EXPECT_EQ(directory.read(output), "a\nb\n") << output;
        EXPECT_EQ(read_file(syncs), "file\nfolder\n") << output;
    }
}

// 80 MB that the runs below write to a named new file, which they are
// signalled while it is there.
class signalled_runs {
   public:
    signalled_runs() {
        for (int i = 0; i < 4000; ++i)
            input_ += "Eintrag " + std::to_string(9999 - i) + std::string(20000, 'q') + "\n";
        directory_.write("in.mvt", input_);
        setenv("LD_PRELOAD", KALMUNEX_FAULTS, 1);
        setenv("KALMUNEX_NO_UNNAMED_FILES", "1", 1);
    }
    ~signalled_runs() {
        unsetenv("LD_PRELOAD");
        unsetenv("KALMUNEX_NO_UNNAMED_FILES");
    }

    const scratch_directory& directory() const { return directory_; }

    // Runs into out.phy, sends the signal once the new file is there, and
    // gives the raw wait status; -1 when the new file never was.
    int signal_while_written(int signal_number) const {
        int child = start_binary(directory_, {"in.mvt", "out.phy"});
        bool seen = false;
        for (int wait = 0; wait < 20000 && !seen; ++wait) {
            for (const std::string& name : names_in(directory_.path()))
                seen |= name.starts_with(".kalmunex-");
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        kill(child, signal_number);
        int raw = wait_for(child);
        return seen ? raw : -1;
    }

   private:
    scratch_directory directory_;
    std::string input_;
};

// Every signal whose default ends the process (Ctrl-C, a hang-up, kill, a
// CPU limit, a timer, ...) removes the named new file; the old output stays.
TEST(Replace, SignalsRemoveTheNamedNewFile) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    signalled_runs runs;
    runs.directory().write("out.phy", old_output);
    // No core file joins the folder's names.
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN + 2}) {
        int raw = runs.signal_while_written(signal_number);
        EXPECT_NE(raw, -1) << signal_number;
        EXPECT_TRUE(runs.directory().read("out.phy") == old_output || WIFEXITED(raw))
            << signal_number;
        EXPECT_EQ(names_in(runs.directory().path()),
                  (std::vector<std::string>{"in.mvt", "out.phy"}))
            << signal_number;
    }
}

// A run started with a signal ignored (nohup) is not ended by it.
TEST(Replace, SignalsIgnoredAtTheStartStayIgnored) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    signalled_runs runs;
    const std::string sorted = run_binary(runs.directory(), {"in.mvt", "sorted.phy"}).status == 0
                                   ? runs.directory().read("sorted.phy")
                                   : std::string();
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) {
        runs.directory().write("out.phy", old_output);
        signal(signal_number, SIG_IGN);
        int raw = runs.signal_while_written(signal_number);
        signal(signal_number, SIG_DFL);
        EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << signal_number;
        EXPECT_TRUE(runs.directory().read("out.phy") == sorted) << signal_number;
    }
}

}  // namespace
