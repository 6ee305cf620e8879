// SPDX-License-Identifier: MIT
// The named output on file systems of their own, made in image files and
// mounted through loop devices: one without fallocate, one whose copies
// share their blocks, a crash right after a run, and the attributes that
// keep a file or folder from being changed.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "binary_run.h"
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

// A file system made by `make` (a mkfs command) in an image of `megabytes`
// beside the scratch directory and mounted at its folder `disk`; unmounted
// at the end.
class mounted_image {
   public:
    mounted_image(const scratch_directory& directory, const std::string& make, int megabytes)
        : image_(directory.path().parent_path() / "disk.img"), path_(directory.path() / "disk") {
        fs::create_directory(path_);
        std::string command = "truncate -s " + std::to_string(megabytes) + "M '" + image_.string() +
                              "' && " + make + " '" + image_.string() + "' >/dev/null 2>&1";
        mounted_ = geteuid() == 0 && std::system(command.c_str()) == 0 && mount();
    }
    ~mounted_image() {
        if (mounted_) unmount();
    }
    mounted_image(const mounted_image&) = delete;
    mounted_image& operator=(const mounted_image&) = delete;

    bool mounted() const { return mounted_; }
    const fs::path& path() const { return path_; }

    // What the disk holds after a crash now: the file system is stopped
    // without writing out its log, as a power cut would stop it, then
    // mounted again.
    bool crash_and_mount_again() {
        int disk = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        std::uint32_t without_log_flush = 2;
        bool stopped =
            disk >= 0 && ioctl(disk, _IOR('X', 125, std::uint32_t), &without_log_flush) == 0;
        if (disk >= 0) close(disk);
        mounted_ = !unmount() || mount();
        return stopped && mounted_;
    }

   private:
    bool mount() const {
        return std::system(
                   ("mount -o loop '" + image_.string() + "' '" + path_.string() + "'").c_str()) ==
               0;
    }
    bool unmount() const { return std::system(("umount '" + path_.string() + "'").c_str()) == 0; }

    fs::path image_;
    fs::path path_;
    bool mounted_ = false;
};

// Fills the disk up with one file.
void fill_disk(const fs::path& disk) {
    std::system(
        ("dd if=/dev/zero of='" + (disk / "filler").string() + "' bs=64k >/dev/null 2>&1; sync")
            .c_str());
}

// Where fallocate reserves nothing, an output written in place takes its
// room by writing before its old text is overwritten: it is written, and
// a full disk leaves the old text.
TEST(FileSystems, InPlaceWithoutFallocate) {
    for (const char* make : {"mkfs.ext2 -q -F", "mkfs.ext4 -q -F -O ^extent,^64bit"}) {
        scratch_directory directory;
        mounted_image disk(directory, make, 32);
        if (!disk.mounted()) GTEST_SKIP() << "no loop device can be mounted with " << make;
        const bibliography small = make_bibliography(100, 200, 's');
        const bibliography big = make_bibliography(1000, 2000, 'b');  // 2 MB
        directory.write("small.mvt", small.unsorted);
        directory.write("big.mvt", big.unsorted);
        directory.write("disk/out.phy", old_output);
        fs::create_hard_link(disk.path() / "out.phy", disk.path() / "other.phy");
        binary_result written = run_binary(directory, {"small.mvt", "disk/out.phy"});
        EXPECT_EQ(written.status, 0) << make;
        EXPECT_EQ(written.standard_output, progress_lines("small.mvt", false, "disk/out.phy"))
            << make;
        EXPECT_EQ(directory.read("disk/other.phy"), small.sorted) << make;

        fill_disk(disk.path());
        binary_result full = run_binary(directory, {"big.mvt", "disk/out.phy"});
        EXPECT_EQ(full.status, 1) << make;
        EXPECT_EQ(full.standard_output, progress_lines("big.mvt", false, "disk/out.phy") +
                                            file_incomplete("disk/out.phy"))
            << make;
        EXPECT_EQ(directory.read("disk/out.phy"), small.sorted) << make;
        EXPECT_EQ(fs::file_size(disk.path() / "out.phy"), small.sorted.size()) << make;
    }
}

// Blocks that the output shares with a copy (cp makes reflinks on XFS) need
// new ones when they are overwritten: they are made the output's own before
// its old text is touched, so that another program filling the disk during
// the run cannot cut the new text.
TEST(FileSystems, ReflinkedOutputInPlace) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    scratch_directory directory;
    mounted_image disk(directory, "mkfs.xfs -q -f -m reflink=1", 300);
    if (!disk.mounted()) GTEST_SKIP() << "no XFS image can be mounted here";
    const bibliography old_text = make_bibliography(2000, 1000, 'o');
    const bibliography new_text = make_bibliography(2000, 1000, 'n');
    directory.write("in.mvt", new_text.unsorted);
    directory.write("disk/out.phy", old_text.sorted);
    int original = open((disk.path() / "out.phy").c_str(), O_RDONLY);
    int copy = open((disk.path() / "copy.phy").c_str(), O_WRONLY | O_CREAT, 0644);
    bool shared = ioctl(copy, FICLONE, original) == 0;
    close(copy);
    close(original);
    ASSERT_TRUE(shared) << "the copy shares no blocks";
    fs::create_hard_link(disk.path() / "out.phy", disk.path() / "other.phy");
    binary_result result = run_binary(directory, {"in.mvt", "disk/out.phy"},
                                      with_faults("KALMUNEX_FILL_AFTER_ROOM=disk/filler"));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(directory.read("disk/out.phy") == new_text.sorted);
    EXPECT_TRUE(directory.read("disk/copy.phy") == old_text.sorted);
}

// A crash right after a run that succeeded keeps the new text, also where
// the output's folder may be written and searched but not read, so that it
// cannot be synced itself.
TEST(FileSystems, CrashRightAfterARunKeepsTheNewText) {
    if (!nobody_can_run_binary()) GTEST_SKIP() << "needs root and the user nobody";
    for (mode_t folder_mode : {0755, 0333}) {
        scratch_directory directory;
        mounted_image disk(directory, "mkfs.xfs -q -f", 300);
        if (!disk.mounted()) GTEST_SKIP() << "no XFS image can be mounted here";
        directory.write("in.mvt", "b\na\n");
        directory.write("disk/out/", "");
        directory.write("disk/out/out.phy", old_output);
        chown((disk.path() / "out").c_str(), 65534, 65534);
        chown((disk.path() / "out" / "out.phy").c_str(), 65534, 65534);
        chmod((disk.path() / "out").c_str(), folder_mode);
        sync();
        EXPECT_EQ(run_binary(directory, {"in.mvt", "disk/out/out.phy"}, as_nobody()).status, 0)
            << std::oct << folder_mode;
        ASSERT_TRUE(disk.crash_and_mount_again());
        EXPECT_EQ(directory.read("disk/out/out.phy"), "a\nb\n") << std::oct << folder_mode;
    }
}

// Sets or clears a file attribute (chattr); false where the file system
// has none.
bool change_attribute(const fs::path& path, const char* change) {
    return std::system(("chattr " + std::string(change) + " '" + path.string() + "' 2>/dev/null")
                           .c_str()) == 0;
}

// An append-only or immutable output is refused before anything is read;
// in a folder that loses no name (append-only) an existing output is
// written in place and a new one takes its name whole or is refused, and
// nothing is left behind.
TEST(FileSystems, AppendOnlyAndImmutable) {
    for (const char* attribute : {"+a", "+i"}) {
        scratch_directory directory;
        directory.write("in.mvt", "b\na\n");
        directory.write("out.phy", old_output);
        const fs::path output = directory.path() / "out.phy";
        if (!change_attribute(output, attribute)) GTEST_SKIP() << "no chattr here";
        binary_result result = run_binary(directory, {"in.mvt", "out.phy"});
        change_attribute(output, "-ai");
        EXPECT_EQ(result.status, 1) << attribute;
        EXPECT_EQ(result.standard_output, refused_output("out.phy")) << attribute;
        EXPECT_EQ(directory.read("out.phy"), old_output) << attribute;
    }

    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("kept/", "");
    directory.write("kept/out.phy", old_output);
    const fs::path folder = directory.path() / "kept";
    if (!change_attribute(folder, "+a")) GTEST_SKIP() << "no chattr here";
    binary_result existing = run_binary(directory, {"in.mvt", "kept/out.phy"});
    binary_result made = run_binary(directory, {"in.mvt", "kept/new.phy"});
    std::vector<std::string> names = names_in(folder);
    std::string written = directory.read("kept/out.phy");
    std::string new_text = directory.read("kept/new.phy");
    change_attribute(folder, "-a");
    EXPECT_EQ(existing.status, 0);
    EXPECT_EQ(written, "a\nb\n");
    if (portable_output) {
        EXPECT_EQ(made.standard_output, refused_output("kept/new.phy"));
        EXPECT_EQ(names, std::vector<std::string>{"out.phy"});
    } else {
        EXPECT_EQ(made.status, 0);
        EXPECT_EQ(new_text, "a\nb\n");
        EXPECT_EQ(names, (std::vector<std::string>{"new.phy", "out.phy"}));
    }
}

}  // namespace
