// SPDX-License-Identifier: MIT
// An output named by a symbolic link is the file the link leads to, as the
// system would follow it for this user; a file with a second name is
// written in place.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "binary_run.h"
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

TEST(Links, LinksToTheOutput) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("real/", "");
    directory.write("real/out.phy", old_output);
    fs::create_symlink("real/out.phy", directory.path() / "link.phy");
    EXPECT_EQ(run_binary(directory, {"in.mvt", "link.phy"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(directory.path() / "link.phy"));
    EXPECT_EQ(directory.read("real/out.phy"), "a\nb\n");
    EXPECT_EQ(names_in(directory.path() / "real"), std::vector<std::string>{"out.phy"});

    // A file with two names is written in place: both names show the new text.
    directory.write("one.phy", old_output);
    fs::create_hard_link(directory.path() / "one.phy", directory.path() / "two.phy");
    EXPECT_EQ(run_binary(directory, {"in.mvt", "one.phy"}).status, 0);
    EXPECT_EQ(directory.read("two.phy"), "a\nb\n");
    EXPECT_TRUE(fs::equivalent(directory.path() / "one.phy", directory.path() / "two.phy"));

    // A link that leads nowhere makes its target.
    fs::create_symlink("made.phy", directory.path() / "dangling.phy");
    EXPECT_EQ(run_binary(directory, {"in.mvt", "dangling.phy"}).status, 0);
    EXPECT_EQ(directory.read("made.phy"), "a\nb\n");
}

// In a sticky folder that everyone may write, a link of another user is
// not followed, as the kernel would not follow it for a plain redirection;
// the user's own links and the folder owner's are.
TEST(Links, ProtectedLinksAreNotFollowed) {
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

    // So is a link of another user who owns the folder.
    directory.write("thesis.tex", "meine Arbeit\n");
    chown((directory.path() / "shared").c_str(), 65534, 65534);
    lchown(link.c_str(), 65534, 65534);
    EXPECT_EQ(run_binary(directory, {"in.mvt", "shared/out.phy"}).status, 0);
    EXPECT_EQ(directory.read("thesis.tex"), "a\nb\n");
}

}  // namespace
