// SPDX-License-Identifier: MIT
// Outputs that are refused before anything is read: names that no file can
// have, and files and folders that this user cannot write.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "binary_run.h"
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

// Names that cannot be an output are refused before anything is read;
// names that can, however long, are written.  A chain of links is followed
// as far as the kernel follows one, 40 links.
TEST(Refused, NamesAtTheEdges) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("folder/", "");
    fs::create_symlink("missing/out.phy", directory.path() / "into-missing.phy");
    fs::create_symlink("folder/", directory.path() / "to-folder.phy");
    fs::create_symlink("loop-b.phy", directory.path() / "loop-a.phy");
    fs::create_symlink("loop-a.phy", directory.path() / "loop-b.phy");
    // Chains of links to the output and to its folder.
    auto chain_link = [](int link) { return "chain-" + std::to_string(link) + ".phy"; };
    auto folder_link = [](int link) { return "into-" + std::to_string(link); };
    for (int link = 0; link < 40; ++link) {
        fs::create_symlink(chain_link(link + 1), directory.path() / chain_link(link));
        fs::create_symlink(folder_link(link + 1), directory.path() / folder_link(link));
    }
    fs::create_symlink("chain-end.phy", directory.path() / chain_link(40));
    fs::create_symlink("folder", directory.path() / folder_link(40));
    const std::string too_long(300, 'n');
    for (const std::string& name :
         {std::string(""), std::string("in.mvt/x.phy"), std::string("into-missing.phy"),
          std::string("to-folder.phy"), std::string("loop-a.phy"), std::string("loop-a.phy/x.phy"),
          chain_link(0), folder_link(0) + "/x.phy", too_long, std::string("folder/"),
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
    EXPECT_EQ(run_binary(directory, {"in.mvt", chain_link(1)}).status, 0);  // 40 links
    EXPECT_EQ(directory.read("chain-end.phy"), "a\nb\n");
    EXPECT_EQ(run_binary(directory, {"in.mvt", folder_link(1) + "/x.phy"}).status, 0);
    EXPECT_EQ(directory.read("folder/x.phy"), "a\nb\n");
}

// Root passes every permission test, so these run as the user nobody.
TEST(Refused, PermissionsOfAnOrdinaryUser) {
    run_setting as_nobody;
    if (geteuid() == 0) {
        if (!nobody_can_run_binary()) GTEST_SKIP() << "the user nobody cannot run the binary here";
        as_nobody = ::as_nobody();
    }
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("readonly.phy", old_output);
    directory.write("locked/", "");
    directory.write("locked/out.phy", old_output);
    directory.write("secret.mvt", "x\n");
    auto give_to_nobody = [&](const std::string& name, mode_t mode) {
        if (geteuid() == 0) chown((directory.path() / name).c_str(), 65534, 65534);
        chmod((directory.path() / name).c_str(), mode);
    };
    give_to_nobody(".", 0755);
    give_to_nobody("in.mvt", 0644);
    give_to_nobody("readonly.phy", 0444);
    give_to_nobody("locked/out.phy", 0644);
    give_to_nobody("locked", 0555);
    give_to_nobody("secret.mvt", 0);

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

    binary_result unreadable = run_binary(directory, {"secret.mvt", "readonly.phy"}, as_nobody);
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.standard_output, ::unreadable("secret.mvt"));
    chmod((directory.path() / "locked").c_str(), 0755);
}

}  // namespace
