// SPDX-License-Identifier: MIT
// Runs the built kalmunex binary in a scratch directory and captures what it
// leaves: exit status, standard output, standard error and files.
#ifndef KALMUNEX_TESTS_BINARY_RUN_H
#define KALMUNEX_TESTS_BINARY_RUN_H

#include <filesystem>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitized = true;
#else
inline constexpr bool address_sanitized = false;
#endif

// The binary replaces its output through a named temporary file only.
#if defined(KALMUNEX_PORTABLE_OUTPUT)
inline constexpr bool portable_output = true;
#else
inline constexpr bool portable_output = false;
#endif

struct binary_result {
    int status = -1;
    std::string standard_output;
    std::string standard_error;
};

// A fresh directory, removed with everything in it at the end of the test.
class scratch_directory {
   public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A name that ends in '/' makes a folder.
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool holds(const std::string& name) const;

   private:
    std::filesystem::path path_;
};

struct run_setting {
    // Where standard output goes instead of being captured (e.g. "/dev/full").
    std::string standard_output_to;
    // Shell words put in front of the program (e.g. "ulimit -v 65536;").
    std::string shell_prefix;
    // A program that runs kalmunex (e.g. "setpriv --reuid=65534").
    std::string wrapper;
};

binary_result run_binary(const scratch_directory& directory,
                         const std::vector<std::string>& arguments,
                         const run_setting& setting = {});

// Starts the binary in the background, without a shell, standard output to
// `standard_output_to` and standard error to /dev/null; returns its process
// id.
int start_binary(const scratch_directory& directory, const std::vector<std::string>& arguments,
                 const std::string& standard_output_to = "/dev/null");

// Replaces a child process with the binary, given the arguments; ends it
// with status 127 where that fails.
[[noreturn]] void exec_binary(const std::vector<std::string>& arguments);

// Waits for a binary that start_binary started; its raw wait status.
int wait_for(int child);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

// A run with the fault library loaded and its switches set, such as
// "KALMUNEX_FAIL_SYNC=1".
run_setting with_faults(const std::string& variables);

// A run as the user nobody, a second user whom root's permission tests do
// not pass.  Only root can start one.
inline constexpr char nobody_wrapper[] = "setpriv --reuid=65534 --regid=65534 --clear-groups";
run_setting as_nobody();

// Whether this is root and nobody can run the binary here.
bool nobody_can_run_binary();

// The file's bytes, or an empty string when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The progress lines of a successful run; `output_name` empty for standard
// output.
std::string progress_lines(const std::string& input_name, bool replace_authors,
                           const std::string& output_name);

#endif
