// SPDX-License-Identifier: MIT
// The run against its process's surroundings: a file size limit, few
// descriptors, and standard output that is a pipe, a socket, full or
// closed, also as the named output (/dev/stdout).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "binary_run.h"
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

namespace fs = std::filesystem;

// A file size limit (ulimit -f) makes a write error with its message, on
// the named output and on standard output; nothing is left behind.
TEST(Streams, FileSizeLimitIsAWriteError) {
    if (address_sanitized) GTEST_SKIP() << "the sanitizer's runtime must be loaded first";
    std::string input;
    for (int i = 0; i < 2000; ++i)
        input += "Zeile " + std::to_string(9999 - i) + std::string(100, 'l') + "\n";
    for (const char* faults : {"", "KALMUNEX_NO_UNNAMED_FILES=1"}) {
        scratch_directory directory;
        directory.write("in.mvt", input);
        directory.write("out.phy", old_output);
        run_setting limited = with_faults(faults);
        limited.shell_prefix += " ulimit -f 100;";  // blocks of 512 bytes: 50 KiB
        binary_result named = run_binary(directory, {"in.mvt", "out.phy"}, limited);
        EXPECT_EQ(named.status, 1) << faults;
        EXPECT_EQ(named.standard_output,
                  progress_lines("in.mvt", false, "out.phy") + file_incomplete("out.phy"))
            << faults;
        EXPECT_EQ(directory.read("out.phy"), old_output) << faults;
        EXPECT_EQ(names_in(directory.path()), (std::vector<std::string>{"in.mvt", "out.phy"}))
            << faults;

        limited.standard_output_to = (directory.path().parent_path() / "sorted").string();
        binary_result to_standard = run_binary(directory, {"in.mvt"}, limited);
        EXPECT_EQ(to_standard.status, 1) << faults;
        EXPECT_EQ(to_standard.standard_error, standard_output_incomplete) << faults;
    }
}

// What a run with the standard output `kind` ("pipe", "socket", "closed
// pipe") gives: its status, standard output as read from the other end,
// standard error.  `descriptor` is the number the pipe has in the run
// (1 for standard output, which then goes nowhere else); `descriptors`, when
// not 0, the most descriptors the run may have open.
binary_result run_into(const scratch_directory& directory,
                       const std::vector<std::string>& arguments, const std::string& kind,
                       int descriptor = 1, int descriptors = 0) {
    int ends[2];
    if (kind == "socket" ? socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0 : pipe(ends) != 0)
        return {};
    if (kind == "closed pipe") {
        close(ends[0]);
        ends[0] = -1;
    }
    const fs::path error_capture = directory.path().parent_path() / "stderr";
    pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.path().c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        int error = open(error_capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        dup2(descriptor == 1 ? ends[1] : null, 1);
        dup2(error, 2);
        if (descriptor != 1) dup2(ends[1], descriptor);
        for (int other = 3; other < 1024; ++other)
            if (other != descriptor) close(other);
        struct rlimit limit = {static_cast<rlim_t>(descriptors), static_cast<rlim_t>(descriptors)};
        if (descriptors != 0) setrlimit(RLIMIT_NOFILE, &limit);
        exec_binary(arguments);
    }
    close(ends[1]);
    binary_result result;
    char block[4096];
    for (ssize_t got; ends[0] >= 0 && (got = read(ends[0], block, sizeof block)) > 0;)
        result.standard_output.append(block, static_cast<std::size_t>(got));
    if (ends[0] >= 0) close(ends[0]);
    int raw = 0;
    waitpid(child, &raw, 0);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.standard_error = read_file(error_capture);
    return result;
}

// A name in /dev or /proc that leads to a pipe or a socket (standard output,
// a process substitution) is written as a named pipe is: the sorted lines
// go into it, behind the progress lines where it is standard output.
TEST(Streams, StandardOutputAsTheNamedOutput) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    for (const char* kind : {"pipe", "socket"}) {
        for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
            binary_result result = run_into(directory, {"in.mvt", name}, kind);
            EXPECT_EQ(result.status, 0) << kind << " " << name;
            EXPECT_EQ(result.standard_output, progress_lines("in.mvt", false, name) + "a\nb\n")
                << kind << " " << name;
        }
        binary_result other = run_into(directory, {"in.mvt", "/dev/fd/7"}, kind, 7);
        EXPECT_EQ(other.status, 0) << kind;
        EXPECT_EQ(other.standard_output, "a\nb\n") << kind;
    }
    EXPECT_EQ(names_in(directory.path()), std::vector<std::string>{"in.mvt"});
}

// Standard output that cannot take the progress lines (a reader gone, a
// full device, closed) leaves a committed output a success; where the
// sorted lines go to it, failing to write them is a write error, reported on
// standard error.
TEST(Streams, StandardOutputThatFails) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    binary_result gone = run_into(directory, {"in.mvt", "out.phy"}, "closed pipe");
    EXPECT_EQ(gone.status, 0);
    EXPECT_EQ(gone.standard_error, "");
    EXPECT_EQ(directory.read("out.phy"), "a\nb\n");
    binary_result gone_sorted = run_into(directory, {"in.mvt"}, "closed pipe");
    EXPECT_EQ(gone_sorted.status, 1);
    EXPECT_EQ(gone_sorted.standard_error, standard_output_incomplete);

    run_setting full;
    full.standard_output_to = "/dev/full";
    run_setting closed;
    closed.wrapper = "sh -c 'exec \"$0\" \"$@\" >&-'";
    for (const run_setting& setting : {full, closed}) {
        const std::string how = setting.wrapper.empty() ? "full" : "closed";
        fs::remove(directory.path() / "out.phy");
        binary_result named = run_binary(directory, {"in.mvt", "out.phy"}, setting);
        EXPECT_EQ(named.status, 0) << how;
        EXPECT_EQ(directory.read("out.phy"), "a\nb\n") << how;
        binary_result sorted = run_binary(directory, {"in.mvt"}, setting);
        EXPECT_EQ(sorted.status, 1) << how;
        EXPECT_EQ(sorted.standard_error, standard_output_incomplete) << how;
    }
}

// With too few descriptors to look at the output, it is refused as one
// that cannot be written, not taken for the input.
TEST(Streams, TooFewDescriptors) {
    scratch_directory directory;
    directory.write("in.mvt", "b\na\n");
    directory.write("out.phy", old_output);
    binary_result result = run_into(directory, {"in.mvt", "out.phy"}, "pipe", 1, 4);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_output, refused_output("out.phy"));
    EXPECT_EQ(directory.read("out.phy"), old_output);
}

}  // namespace
