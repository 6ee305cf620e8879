// A named output is touched only by a run that succeeds, and then replaced
// whole: runs of the binary that fail, are killed, race each other or meet a
// full disk, links and permission bits.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "binary_run.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

// This differs from every text the runs should produce, so reading an output back tells an
// untouched file from a replaced one.
const std::string old_output = "{{Alt}{Text}}{1}\n";

// Lines that sort in reverse, `line_size` bytes each; and their sorted text.
struct bibliography {
    std::string unsorted;
    std::string sorted;
};

// Each line is a 15-byte numbered head such as "Eintrag 100000 " padded with `filler`, then a
// newline beyond `line_size`. `line_size` must be at least 15, or the unsigned subtraction for the
// padding wraps around.
bibliography make_bibliography(int lines, std::size_t line_size, char filler) {
    std::vector<std::string> all;
    for (int i = 0; i < lines; ++i) {
        // Counting from 100000 keeps the numbers at six digits, so text order equals counting
        // order; counted from 0, "10" would sort before "9".
        std::string line = "Eintrag " + std::to_string(100000 + i) + " ";
        all.push_back(line + std::string(line_size - line.size(), filler));
    }
    bibliography made;
    for (auto line = all.rbegin(); line != all.rend(); ++line) made.unsorted += *line + "\n";
    for (const std::string& line : all) made.sorted += line + "\n";
    return made;
}

// Returns the undecoded wait status: 0 stands for a normal exit with code 0, while any other
// result has to be taken apart with WIFEXITED and WEXITSTATUS.
int wait_for(int child) {
    int raw = 0;
    waitpid(child, &raw, 0);
    return raw;
}

TEST(OutputSafety, KilledWhileWritingLeavesTheOldOrTheNewFileWhole) {
    // 4000 lines of 25001 bytes make a run long enough for the kills below to land at different
    // stages of it.
    const bibliography big = make_bibliography(4000, 25000, 'q');  // 100 MB
    scratch_directory directory;
    directory.write("in.mvt", big.unsorted);
    directory.write("out.phy", old_output);
    auto start = std::chrono::steady_clock::now();
    // The timed run writes to another name, so out.phy still holds the old text when the first
    // round starts.
    ASSERT_EQ(run_binary(directory, {"in.mvt", "copy.phy"}).status, 0);
    auto whole_run = std::chrono::steady_clock::now() - start;
    // The loop over leftover names would otherwise report this file as a stray.
    fs::remove(directory.path() / "copy.phy");

    for (int round = 1; round <= 6; ++round) {
        int child = start_binary(directory, {"in.mvt", "out.phy"});
        // The kills are spread over the measured time: if a whole run took 700 ms, they would come
        // after 100, 200 and so on up to 600 ms.
        std::this_thread::sleep_for(whole_run * round / 7);
        // SIGKILL cannot be caught, so the program gets no chance to tidy up. A child that has
        // already ended stays unreaped until the wait below, so its number cannot yet belong to
        // another process.
        kill(child, SIGKILL);
        wait_for(child);
        // out.phy is not reset between rounds: once a run has replaced it, later rounds start from
        // the sorted text, which the check accepts as well.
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
            // Clearing leftovers makes the next round answer only for what its own run left.
            fs::remove(directory.path() / name);
        }
    }
}

TEST(OutputSafety, ConcurrentRunsLeaveOneWholeOutput) {
    // The two inputs differ in the filler of every line, so an output mixed from both runs equals
    // neither expected text.
    const bibliography first = make_bibliography(400, 25000, 'a');
    const bibliography second = make_bibliography(400, 25000, 'b');
    scratch_directory directory;
    directory.write("first.mvt", first.unsorted);
    directory.write("second.mvt", second.unsorted);
    directory.write("out.phy", old_output);
    for (int round = 0; round < 3; ++round) {
        int one = start_binary(directory, {"first.mvt", "out.phy"});
        // The second run starts before the first is waited for, so that the two can overlap.
        int other = start_binary(directory, {"second.mvt", "out.phy"});
        EXPECT_EQ(wait_for(one), 0);
        EXPECT_EQ(wait_for(other), 0);
        std::string left = directory.read("out.phy");
        EXPECT_TRUE(left == first.sorted || left == second.sorted) << "round " << round;
        EXPECT_EQ(names_in(directory.path()),
                  (std::vector<std::string>{"first.mvt", "out.phy", "second.mvt"}));
    }
}

TEST(OutputSafety, FullFileSystemKeepsTheOldOutput) {
    scratch_directory directory;
    const fs::path small = directory.path() / "small";
    fs::create_directory(small);
    // The mount has to come before the old output is written, since it would hide a file already
    // in the folder. It needs privileges an ordinary user lacks, hence the skip.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    directory.write("small/out.phy", old_output);
    // 100 lines of 2001 bytes are about three times what the 64 KB file system holds. The input
    // lies outside it, so only the output runs out of room.
    directory.write("in.mvt", make_bibliography(100, 2000, 'z').unsorted);  // 200 KB
    binary_result result = run_binary(directory, {"in.mvt", "small/out.phy"});
    // The text and the names are collected before the unmount, because the contents of a tmpfs
    // vanish with it.
    std::string left = directory.read("small/out.phy");
    std::vector<std::string> names = names_in(small);
    umount(small.c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.standard_output.ends_with(file_incomplete("small/out.phy")));
    EXPECT_EQ(left, old_output);
    EXPECT_EQ(names, std::vector<std::string>{"out.phy"});
}

mode_t mode_of(const fs::path& path) {
    struct stat status;
    stat(path.c_str(), &status);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100640 becomes 0640.
    return status.st_mode & 07777;
}

TEST(OutputSafety, PermissionBitsStay) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("kept.phy", old_output);
    // 0640 is not what a new file gets under the common umask 022, which would be 0644, so bits
    // lost in a replacement would show.
    chmod((directory.path() / "kept.phy").c_str(), 0640);
    EXPECT_EQ(run_binary(directory, {"in.mvt", "kept.phy"}).status, 0);
    EXPECT_EQ(directory.read("kept.phy"), "a\nb\n");
    EXPECT_EQ(mode_of(directory.path() / "kept.phy"), 0640u);

    // A new file gets 0666 less the umask.
    for (auto [umask_words, expected] : {std::pair{"umask 027;", 0640u}, {"umask 0;", 0666u}}) {
        // Without this the second round would find the file of the first and its 0640, and would
        // not test creation.
        fs::remove(directory.path() / "new.phy");
        run_setting setting;
        setting.shell_prefix = umask_words;
        EXPECT_EQ(run_binary(directory, {"in.mvt", "new.phy"}, setting).status, 0);
        // 0666 without the bits of 027 is 0640; a umask of 0 takes nothing away.
        EXPECT_EQ(mode_of(directory.path() / "new.phy"), expected) << umask_words;
    }
}

TEST(OutputSafety, LinksToTheOutput) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("real/", "");
    directory.write("real/out.phy", old_output);
    // A relative target is resolved from the folder of the link, not from the working directory of
    // the test.
    fs::create_symlink("real/out.phy", directory.path() / "link.phy");
    EXPECT_EQ(run_binary(directory, {"in.mvt", "link.phy"}).status, 0);
    // is_symlink looks at the link itself; a rename onto link.phy would have put a regular file in
    // its place.
    EXPECT_TRUE(fs::is_symlink(directory.path() / "link.phy"));
    EXPECT_EQ(directory.read("real/out.phy"), "a\nb\n");
    EXPECT_EQ(names_in(directory.path() / "real"), std::vector<std::string>{"out.phy"});

    // A file with two names is written in place: both names show the new text.
    directory.write("one.phy", old_output);
    fs::create_hard_link(directory.path() / "one.phy", directory.path() / "two.phy");
    EXPECT_EQ(run_binary(directory, {"in.mvt", "one.phy"}).status, 0);
    // Reading through the other name is the real check: replacing one.phy by a rename would leave
    // the old text under two.phy.
    EXPECT_EQ(directory.read("two.phy"), "a\nb\n");
    EXPECT_TRUE(fs::equivalent(directory.path() / "one.phy", directory.path() / "two.phy"));

    // A link that leads nowhere makes its target.
    fs::create_symlink("made.phy", directory.path() / "dangling.phy");
    EXPECT_EQ(run_binary(directory, {"in.mvt", "dangling.phy"}).status, 0);
    EXPECT_EQ(directory.read("made.phy"), "a\nb\n");
}

TEST(OutputSafety, PipeUnderTwoNamesIsRefusedAtOnce) {
    scratch_directory directory;
    ASSERT_EQ(mkfifo((directory.path() / "ff").c_str(), 0644), 0);
    run_setting setting;
    setting.wrapper = "timeout 10";  // a run that waits for a writer fails
    // The names differ as text but mean one file. Opening a pipe for reading blocks until a writer
    // comes; if that happened, timeout would end the run with status 124 instead of 1.
    binary_result result = run_binary(directory, {"ff", "./ff"}, setting);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_output, same_file);
}

TEST(OutputSafety, SameFileGuardFailsClosed) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    scratch_directory directory;
    directory.write("x.mvt", "b\na\n");
    binary_result result =
        run_binary(directory, {"x.mvt", "./x.mvt"}, with_faults("KALMUNEX_FAIL_STAT=./x.mvt"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_output, same_file);
    // A run that went ahead would have left "a\nb\n", so the unsorted text shows that the input
    // was not overwritten.
    EXPECT_EQ(directory.read("x.mvt"), "b\na\n");
}

TEST(OutputSafety, OutOfMemoryWhileSortingStandsOnALineOfItsOwn) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    // Reading 10000 short lines needs no block of 400 KB to 1 MB; sorting
    // them does, for what it keeps of each line.
    std::string input;
    // The whole input is about 109 KB, well below the failing range, while 40 to 100 bytes kept
    // for each of the 10000 lines falls inside it.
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

TEST(OutputSafety, ManyUnknownOptionsEachReported) {
    scratch_directory directory;
    std::vector<std::string> arguments(100000, "-q");
    arguments.push_back("in.mvt");
    // More than one shell word may hold: the binary is started directly.
    const fs::path printed = directory.path().parent_path() / "printed";
    // Joined into one command the options would take 300000 bytes, beyond the 131072 that Linux
    // allows a single argument; passed separately, each is tiny.
    int raw = wait_for(start_binary(directory, arguments, printed));
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    std::string expected;
    for (int i = 0; i < 100000; ++i) expected += unknown_option("-q");
    // EXPECT_TRUE on the comparison keeps a failure from printing two texts with 100000 messages
    // each.
    EXPECT_TRUE(read_file(printed) == expected);
}

TEST(OutputSafety, WriteErrorReportedOnStandardErrorWhenStandardOutputFails) {
    scratch_directory directory;
    directory.write("in.mvt", make_bibliography(1000, 200, 'w').unsorted);
    run_setting setting;
    // /dev/full can be opened, but writes to it fail as on a full disk. With the output and
    // standard output both there, standard error is the one stream left for the message.
    setting.standard_output_to = "/dev/full";
    binary_result result = run_binary(directory, {"in.mvt", "/dev/full"}, setting);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_error, file_incomplete("/dev/full"));
}

// Root passes every permission test, so these run as the user nobody.
TEST(OutputSafety, PermissionsOfAnOrdinaryUser) {
    // When the tests do not run as root this stays empty, and the binary runs as the current user,
    // whom permissions already bind.
    run_setting as_nobody;
    if (geteuid() == 0) {
        as_nobody.wrapper = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        // A trial run as nobody shows whether that user can reach and execute the binary; it fails
        // too when setpriv is absent.
        if (std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x '" +
                         std::string(KALMUNEX_BINARY) + "'")
                            .c_str()) != 0)
            GTEST_SKIP() << "the user nobody cannot run the binary here";
    }
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("readonly.phy", old_output);
    directory.write("locked/", "");
    directory.write("locked/out.phy", old_output);
    directory.write("secret.mvt", "x\n");
    auto give_to_nobody = [&](const std::string& name, mode_t mode) {
        // Giving files away takes root; otherwise they already belong to the user who runs the
        // binary.
        if (geteuid() == 0) chown((directory.path() / name).c_str(), 65534, 65534);
        chmod((directory.path() / name).c_str(), mode);
    };
    give_to_nobody(".", 0755);
    give_to_nobody("in.mvt", 0644);
    give_to_nobody("readonly.phy", 0444);
    give_to_nobody("locked/out.phy", 0644);
    // 0555 lets the folder be listed and entered, but no name in it can be added, renamed or
    // removed.
    give_to_nobody("locked", 0555);
    give_to_nobody("secret.mvt", 0);

    // The folder is writable here, so a rename could replace the file; the refusal has to come
    // from the file's own 0444.
    binary_result read_only = run_binary(directory, {"in.mvt", "readonly.phy"}, as_nobody);
    EXPECT_EQ(read_only.status, 1);
    EXPECT_EQ(read_only.standard_output, refused_output("readonly.phy"));
    EXPECT_EQ(directory.read("readonly.phy"), old_output);

    binary_result no_new_file = run_binary(directory, {"in.mvt", "locked/new.phy"}, as_nobody);
    EXPECT_EQ(no_new_file.status, 1);
    EXPECT_EQ(no_new_file.standard_output, refused_output("locked/new.phy"));
    EXPECT_FALSE(directory.holds("locked/new.phy"));

    // A writable file in a folder that takes no new file is written in place.
    binary_result in_place = run_binary(directory, {"in.mvt", "locked/out.phy"}, as_nobody);
    EXPECT_EQ(in_place.status, 0);
    EXPECT_EQ(directory.read("locked/out.phy"), "a\nb\n");

    // Both names are unusable in this run, and the message expected is the one about the input.
    binary_result unreadable = run_binary(directory, {"secret.mvt", "readonly.phy"}, as_nobody);
    EXPECT_EQ(unreadable.status, 1);
    // The leading :: reaches the message function, which the local variable of the same name
    // hides.
    EXPECT_EQ(unreadable.standard_output, ::unreadable("secret.mvt"));
    // Deleting what the folder holds needs write permission on it again.
    chmod((directory.path() / "locked").c_str(), 0755);
}

}  // namespace
