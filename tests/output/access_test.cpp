// SPDX-License-Identifier: MIT
// Who may read and write the named output after a run: no one more than
// before (a folder's default ACL), no one's file but the named one (another
// user's file or link in a shared sticky folder, a lock held by another
// program), and what writing in place would take away.  Root passes every
// permission test, so a second user, nobody, runs or owns what must be
// someone else's.
#include <fcntl.h>
#include <sys/file.h>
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
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

bool nobody_can_read(const fs::path& path) {
    return std::system(
               (std::string(nobody_wrapper) + " cat '" + path.string() + "' >/dev/null 2>&1")
                   .c_str()) == 0;
}

std::string attribute_of(const fs::path& path, const char* name) {
    char value[256];
    ssize_t length = getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? std::string() : std::string(value, static_cast<std::size_t>(length));
}

// A replaced output gets the access ACL it had, or none, whatever default
// ACL its folder hands new files.
TEST(Access, DefaultAclNeverWidensAccess) {
    if (!nobody_can_run_binary()) GTEST_SKIP() << "needs root and the user nobody";
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    chmod(directory.path().c_str(), 0755);
    if (std::system(("setfacl -d -m u:nobody:rw '" + directory.path().string() + "' 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "no ACLs here";
    for (bool with_own_acl : {false, true}) {
        directory.write("out.phy", old_output);
        const fs::path output = directory.path() / "out.phy";
        std::system(("setfacl -b '" + output.string() + "'").c_str());
        chmod(output.c_str(), 0640);
        if (with_own_acl)
            std::system(("setfacl -m u:nobody:--- '" + output.string() + "'").c_str());
        const std::string acl = attribute_of(output, "system.posix_acl_access");
        EXPECT_EQ(run_binary(directory, {"in.mvt", "out.phy"}).status, 0);
        EXPECT_EQ(directory.read("out.phy"), "a\nb\n");
        EXPECT_EQ(attribute_of(output, "system.posix_acl_access"), acl) << with_own_acl;
        EXPECT_FALSE(nobody_can_read(output)) << with_own_acl;
        struct stat status;
        stat(output.c_str(), &status);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
    // A new output gets what the folder gives new files.
    EXPECT_EQ(run_binary(directory, {"in.mvt", "new.phy"}).status, 0);
    EXPECT_TRUE(nobody_can_read(directory.path() / "new.phy"));
}

// In a sticky folder that everyone may write, another user's file is
// refused before anything is read, as is another user's link standing for a
// folder of the output's name; the user's own are written.
TEST(Access, SharedStickyFolder) {
    if (!nobody_can_run_binary()) GTEST_SKIP() << "needs root and the user nobody";
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("thesis/", "");
    directory.write("thesis/out.phy", "meine Arbeit\n");
    directory.write("shared/", "");
    const fs::path shared = directory.path() / "shared";
    chmod(directory.path().c_str(), 0755);
    chmod(shared.c_str(), 01777);
    directory.write("shared/planted.phy", old_output);
    chown((shared / "planted.phy").c_str(), 65534, 65534);
    chmod((shared / "planted.phy").c_str(), 0666);
    fs::create_symlink(directory.path() / "thesis", shared / "evil");
    lchown((shared / "evil").c_str(), 65534, 65534);
    for (const char* name : {"shared/planted.phy", "shared/evil/out.phy"}) {
        binary_result result = run_binary(directory, {"in.mvt", name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.standard_output, refused_output(name)) << name;
    }
    EXPECT_EQ(directory.read("shared/planted.phy"), old_output);
    EXPECT_EQ(directory.read("thesis/out.phy"), "meine Arbeit\n");

    // Their own file and link, and one of the folder's owner, are theirs.
    chmod(directory.path().c_str(), 0777);
    chown((directory.path() / "in.mvt").c_str(), 65534, 65534);
    EXPECT_EQ(run_binary(directory, {"in.mvt", "shared/planted.phy"}, as_nobody()).status, 0);
    EXPECT_EQ(directory.read("shared/planted.phy"), "a\nb\n");
    lchown((shared / "evil").c_str(), 0, 0);
    EXPECT_EQ(run_binary(directory, {"in.mvt", "shared/evil/out.phy"}).status, 0);
    EXPECT_EQ(directory.read("thesis/out.phy"), "a\nb\n");
}

// An output written in place that another program holds locked is waited
// for a few seconds, then refused before anything is read; a lock let go
// of meanwhile is taken.
TEST(Access, LockHeldByAnotherProgram) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("out.phy", old_output);
    fs::create_hard_link(directory.path() / "out.phy", directory.path() / "other.phy");
    int held = open((directory.path() / "out.phy").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    auto start = std::chrono::steady_clock::now();
    binary_result refused = run_binary(directory, {"in.mvt", "out.phy"});
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.standard_output, refused_output("out.phy"));
    EXPECT_EQ(directory.read("out.phy"), old_output);
    EXPECT_GE(waited, std::chrono::seconds(4));
    EXPECT_LT(waited, std::chrono::seconds(30));

    std::thread let_go([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        close(held);
    });
    binary_result taken = run_binary(directory, {"in.mvt", "out.phy"});
    let_go.join();
    EXPECT_EQ(taken.status, 0);
    EXPECT_EQ(directory.read("other.phy"), "a\nb\n");
}

// A file capability (security.capability) outlasts the writing that the
// kernel takes it away for, on a replaced output and one written in place;
// so does the set-user-ID bit of the owner's own file written in place.
TEST(Access, WritingTakesNothingAway) {
    if (!nobody_can_run_binary()) GTEST_SKIP() << "needs root and the user nobody";
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    chmod(directory.path().c_str(), 0777);
    // Version 2 of a capability set: the permitted set CAP_NET_RAW, effective.
    const std::string capability(
        "\x01\x00\x00\x02\x00\x20\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00",
        20);
    for (bool in_place : {false, true}) {
        directory.write("tool.phy", old_output);
        const fs::path tool = directory.path() / "tool.phy";
        if (in_place) fs::create_hard_link(tool, directory.path() / "second.phy");
        if (setxattr(tool.c_str(), "security.capability", capability.data(), capability.size(),
                     0) != 0)
            GTEST_SKIP() << "no file capabilities here";
        EXPECT_EQ(run_binary(directory, {"in.mvt", "tool.phy"}).status, 0) << in_place;
        EXPECT_EQ(directory.read("tool.phy"), "a\nb\n") << in_place;
        EXPECT_EQ(attribute_of(tool, "security.capability"), capability) << in_place;
        fs::remove(tool);
        fs::remove(directory.path() / "second.phy");
    }

    directory.write("own.phy", old_output);
    const fs::path own = directory.path() / "own.phy";
    fs::create_hard_link(own, directory.path() / "own-too.phy");
    chown(own.c_str(), 65534, 65534);
    chmod(own.c_str(), 04755);
    EXPECT_EQ(run_binary(directory, {"in.mvt", "own.phy"}, as_nobody()).status, 0);
    EXPECT_EQ(directory.read("own-too.phy"), "a\nb\n");
    struct stat status;
    stat(own.c_str(), &status);
    EXPECT_EQ(status.st_mode & 07777, 04755u);
}

}  // namespace
