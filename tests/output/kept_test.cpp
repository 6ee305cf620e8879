// SPDX-License-Identifier: MIT
// What a replaced output keeps of the old file: its mode, set-user-ID bit and
// extended attributes included, and its owner and group; and the mode a new
// output gets.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include "binary_run.h"
#include "entry_texts.h"

namespace {

namespace fs = std::filesystem;

struct stat status_of(const fs::path& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}

mode_t mode_of(const fs::path& path) {
    struct stat status;
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(Kept, PermissionBitsStay) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("kept.phy", old_output);
    chmod((directory.path() / "kept.phy").c_str(), 0640);
    EXPECT_EQ(run_binary(directory, {"in.mvt", "kept.phy"}).status, 0);
    EXPECT_EQ(directory.read("kept.phy"), "a\nb\n");
    EXPECT_EQ(mode_of(directory.path() / "kept.phy"), 0640u);

    // A new file gets 0666 less the umask.
    for (auto [umask_words, expected] : {std::pair{"umask 027;", 0640u}, {"umask 0;", 0666u}}) {
        fs::remove(directory.path() / "new.phy");
        run_setting setting;
        setting.shell_prefix = umask_words;
        EXPECT_EQ(run_binary(directory, {"in.mvt", "new.phy"}, setting).status, 0);
        EXPECT_EQ(mode_of(directory.path() / "new.phy"), expected) << umask_words;
    }
}

// A replaced output keeps its mode, set-user-ID bit and extended attributes
// included, and its owner and group when root replaces another user's file.
TEST(Kept, ReplacedOutputKeepsWhatItHad) {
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

}  // namespace
