// The named output at its edges: what is flushed before it takes the old
// file's place, what a replaced file keeps, names that cannot be written,
// links that the system would not follow, and the named temporary file
// where there are no unnamed ones.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "binary_run.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

const std::string old_output = "{{Alt}{Text}}{1}\n";

struct stat status_of(const fs::path& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}

// A failure at the last steps of writing leaves the old output, or no new
// one, and nothing else: the new file is synced before it is renamed, and
// renamed only once it is closed.
TEST(OutputEdges, FailuresWhileCommittingLeaveTheOldOutput) {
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

// Where the file system has no unnamed files, the new file has a name of
// its own from the start: another is tried while one is taken, and it is
// removed however the run fails.
TEST(OutputEdges, NamedNewFile) {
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

// Ctrl-C, a hang-up and kill remove the named new file; the old output stays.
TEST(OutputEdges, SignalsRemoveTheNamedNewFile) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    std::string big;
    for (int i = 0; i < 4000; ++i)
        big += "Eintrag " + std::to_string(9999 - i) + std::string(20000, 'q') + "\n";
    scratch_directory directory;
    directory.write("in.mvt", big);
    directory.write("out.phy", old_output);
    setenv("LD_PRELOAD", KALMUNEX_FAULTS, 1);
    setenv("KALMUNEX_NO_UNNAMED_FILES", "1", 1);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        int child = start_binary(directory, {"in.mvt", "out.phy"});
        // Signalled once the new file is there, while it is written.
        bool seen = false;
        for (int wait = 0; wait < 20000 && !seen; ++wait) {
            for (const std::string& name : names_in(directory.path()))
                seen |= name.starts_with(".kalmunex-");
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        kill(child, signal_number);
        int raw = 0;
        waitpid(child, &raw, 0);
        std::string left = directory.read("out.phy");
        EXPECT_TRUE(seen) << signal_number;
        EXPECT_TRUE(left == old_output || WIFEXITED(raw)) << signal_number;
        EXPECT_EQ(names_in(directory.path()), (std::vector<std::string>{"in.mvt", "out.phy"}))
            << signal_number;
    }
    unsetenv("LD_PRELOAD");
    unsetenv("KALMUNEX_NO_UNNAMED_FILES");
}

// Names that cannot be an output are refused before anything is read;
// names that can, however long, are written.
TEST(OutputEdges, NamesAtTheEdges) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("folder/", "");
    fs::create_symlink("missing/out.phy", directory.path() / "into-missing.phy");
    fs::create_symlink("folder/", directory.path() / "to-folder.phy");
    fs::create_symlink("loop-b.phy", directory.path() / "loop-a.phy");
    fs::create_symlink("loop-a.phy", directory.path() / "loop-b.phy");
    const std::string too_long(300, 'n');
    for (const std::string& name :
         {std::string(""), std::string("in.mvt/x.phy"), std::string("into-missing.phy"),
          std::string("to-folder.phy"), std::string("loop-a.phy"), too_long, std::string("folder/"),
          std::string("missing/x.phy")}) {
        binary_result result = run_binary(directory, {"in.mvt", name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.standard_output, refused_output(name)) << name;
    }
    // A name as long as a folder takes, which a temporary name built from it
    // would not fit.
    const std::string longest(255, 'l');
    EXPECT_EQ(run_binary(directory, {"in.mvt", longest}).status, 0);
    EXPECT_EQ(directory.read(longest), "a\nb\n");
    // The same missing name twice.
    EXPECT_EQ(run_binary(directory, {"none.mvt", "none.mvt"}).standard_output, same_file);
}

// One file under two names is refused, found by the output's status and by
// the opened input's; a status that cannot be had refuses too.
TEST(OutputEdges, SameFileFoundEitherWay) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    scratch_directory directory;
    directory.write("x.mvt", "b\na\n");
    for (const char* faults : {"KALMUNEX_FAIL_STAT=x.mvt", "KALMUNEX_FAIL_FSTAT=1"}) {
        binary_result result = run_binary(directory, {"x.mvt", "./x.mvt"}, with_faults(faults));
        EXPECT_EQ(result.standard_output, same_file) << faults;
        EXPECT_EQ(directory.read("x.mvt"), "b\na\n") << faults;
    }
}

// A replaced output keeps its mode, set-user-ID bit and extended attributes
// included, and its owner and group when root replaces another user's file.
TEST(OutputEdges, ReplacedOutputKeepsWhatItHad) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("open.phy", old_output);
    chmod((directory.path() / "open.phy").c_str(), 0666);
    run_setting umask_022;
    umask_022.shell_prefix = "umask 022;";
    EXPECT_EQ(run_binary(directory, {"in.mvt", "open.phy"}, umask_022).status, 0);
    EXPECT_EQ(status_of(directory.path() / "open.phy").st_mode & 07777, 0666u);

    directory.write("tool.phy", old_output);
    chmod((directory.path() / "tool.phy").c_str(), 04755);
    EXPECT_EQ(run_binary(directory, {"in.mvt", "tool.phy"}).status, 0);
    EXPECT_EQ(status_of(directory.path() / "tool.phy").st_mode & 07777, 04755u);

    directory.write("marked.phy", old_output);
    const fs::path marked = directory.path() / "marked.phy";
    if (setxattr(marked.c_str(), "user.kalmunex", "kept", 4, 0) == 0) {
        EXPECT_EQ(run_binary(directory, {"in.mvt", "marked.phy"}).status, 0);
        char value[8] = {};
        EXPECT_EQ(getxattr(marked.c_str(), "user.kalmunex", value, sizeof value), 4);
        EXPECT_EQ(std::string(value), "kept");
        EXPECT_EQ(directory.read("marked.phy"), "a\nb\n");
    }

    if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
    directory.write("theirs.phy", old_output);
    const fs::path theirs = directory.path() / "theirs.phy";
    chown(theirs.c_str(), 65534, 65534);
    ino_t before = status_of(theirs).st_ino;
    EXPECT_EQ(run_binary(directory, {"in.mvt", "theirs.phy"}).status, 0);
    struct stat after = status_of(theirs);
    EXPECT_EQ(directory.read("theirs.phy"), "a\nb\n");
    EXPECT_NE(after.st_ino, before) << "written in place, not replaced";
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
}

// In a sticky folder that everyone may write, a link of another user is
// not followed, as the kernel would not follow it for a plain redirection.
TEST(OutputEdges, ProtectedLinksAreNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("thesis.tex", "meine Arbeit\n");
    directory.write("shared/", "");
    chmod((directory.path() / "shared").c_str(), 01777);
    const fs::path link = directory.path() / "shared" / "out.phy";
    fs::create_symlink(directory.path() / "thesis.tex", link);
    lchown(link.c_str(), 65534, 65534);
    binary_result result = run_binary(directory, {"in.mvt", "shared/out.phy"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_output, refused_output("shared/out.phy"));
    EXPECT_EQ(directory.read("thesis.tex"), "meine Arbeit\n");

    // The user's own link is followed.
    lchown(link.c_str(), 0, 0);
    EXPECT_EQ(run_binary(directory, {"in.mvt", "shared/out.phy"}).status, 0);
    EXPECT_EQ(directory.read("thesis.tex"), "a\nb\n");
}

// An output with a second name is written in place: a full disk leaves its
// old text, and two runs at once never mix their texts.
TEST(OutputEdges, InPlaceOutputs) {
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
