// SPDX-License-Identifier: MIT
#include "binary_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// Gives the tests a private directory and several ways to start the program in it. run_binary goes
// through a shell, waits, and reads the captured streams back; start_binary forks and returns at
// once, leaving the caller to collect the child with wait_for. The functions that return a
// run_setting only prepare shell text for run_binary. Names and arguments are quoted on their way
// into that command, whereas the prefix and the wrapper go in as they are, because the shell has
// to interpret them.
std::string quoted_for_shell(const std::string& word) {
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

scratch_directory::scratch_directory() {
    static std::atomic<int> serial = 0;
    // The process id keeps test programs running side by side apart, and the atomic counter
    // separates directories within one process, as in kalmunex-test-4242-0 and
    // kalmunex-test-4242-1.
    path_ = std::filesystem::temp_directory_path() /
            ("kalmunex-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    // Process ids are reused, so an earlier run that was cut short may have left this name behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_ / "work");
    path_ /= "work";
}

scratch_directory::~scratch_directory() {
    std::error_code ignored;
    // Removes the parent of "work", and the captured streams with it. The error_code form reports
    // a failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_.parent_path(), ignored);
}

void scratch_directory::write(const std::string& name, const std::string& bytes) const {
    // The bytes are ignored for a folder, and its parent must already exist.
    if (name.ends_with('/')) {
        std::filesystem::create_directory(path_ / name);
        return;
    }
    std::ofstream file(path_ / name, std::ios::binary);
    file << bytes;
}

std::string scratch_directory::read(const std::string& name) const {
    return read_file(path_ / name);
}

bool scratch_directory::holds(const std::string& name) const {
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // present.
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / name));
}

binary_result run_binary(const scratch_directory& directory,
                         const std::vector<std::string>& arguments, const run_setting& setting) {
    // The captured streams live beside the working directory, not in it.
    const std::filesystem::path output_capture = directory.path().parent_path() / "stdout";
    const std::filesystem::path error_capture = directory.path().parent_path() / "stderr";
    // exec replaces the shell with the program, so a death by signal reaches the caller as a
    // signal and not as an ordinary exit status of the shell.
    std::string command = "cd " + quoted_for_shell(directory.path()) + " && " +
                          setting.shell_prefix + " exec " + setting.wrapper + " " +
                          quoted_for_shell(KALMUNEX_BINARY);
    for (const std::string& argument : arguments) command += " " + quoted_for_shell(argument);
    std::string standard_output =
        setting.standard_output_to.empty() ? output_capture.string() : setting.standard_output_to;
    command += " >" + quoted_for_shell(standard_output) + " 2>" + quoted_for_shell(error_capture) +
               " </dev/null";

    int raw = std::system(command.c_str());
    binary_result result;
    // The status stays -1 if the shell could not be started or the program was ended by a signal.
    if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    if (setting.standard_output_to.empty()) result.standard_output = read_file(output_capture);
    result.standard_error = read_file(error_capture);
    return result;
}

int start_binary(const scratch_directory& directory, const std::vector<std::string>& arguments,
                 const std::string& standard_output_to) {
    pid_t child = fork();
    // The parent gets the child's id, or -1 if fork failed; everything below runs in the child.
    if (child != 0) return child;
    // _exit skips the exit handlers and stream buffers copied from the test program. The folder is
    // changed first, so a relative output name is resolved inside the scratch directory.
    if (chdir(directory.path().c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_RDWR);
    int output = open(standard_output_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(output, 1);
    dup2(null, 2);
    exec_binary(arguments);
}

void exec_binary(const std::vector<std::string>& arguments) {
    std::vector<char*> argv = {const_cast<char*>(KALMUNEX_BINARY)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    execv(KALMUNEX_BINARY, argv.data());
    // Reached only if execv failed, since on success it does not return.
    _exit(127);
}

int wait_for(int child) {
    int raw = 0;
    waitpid(child, &raw, 0);
    return raw;
}

std::string progress_lines(const std::string& input_name, bool replace_authors,
                           const std::string& output_name) {
    std::string text = "\n %%   KALMUNEX sortiert \"" + input_name + "\" alphabetisch";
    if (replace_authors) {
        text += "\n %%   --- wobei mehrfach genannte Autoren bei wiederholter Nennung\n";
        text += " %%       durch \\Ikillname{} ersetzt werden";
    }
    text += ".\n %%    Ausgabe ";
    text += output_name.empty() ? "auf die Standard-Ausgabe.\n" : "in \"" + output_name + "\".\n";
    return text;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        names.push_back(file.path().filename());
    // directory_iterator gives no particular order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

run_setting with_faults(const std::string& variables) {
    run_setting setting;
    // The export happens inside the running shell, so the library is loaded into what exec starts
    // and not into that shell. The variables are unquoted, which lets several be given with spaces
    // between them.
    setting.shell_prefix = "export LD_PRELOAD='" KALMUNEX_FAULTS "' " + variables + ";";
    return setting;
}

run_setting as_nobody() {
    run_setting setting;
    setting.wrapper = nobody_wrapper;
    return setting;
}

bool nobody_can_run_binary() {
    // The root check comes first, so setpriv is not even tried for an ordinary user.
    return geteuid() == 0 &&
           std::system(
               (std::string(nobody_wrapper) + " test -x '" + KALMUNEX_BINARY + "'").c_str()) == 0;
}
