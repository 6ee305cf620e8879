#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

bool is_same_file(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Errors that mean the file does not exist: then it is no other file either.
bool means_missing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The file that writing `name` changes: a symbolic link stays and its target
// is replaced.  Empty when a link leads nowhere.
std::string resolve_links(const std::string& name) {
    struct stat status;
    if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
    char* resolved = realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string target = resolved;
    std::free(resolved);
    return target;
}

mode_t creation_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Gives an unnamed new file the name `link_name`, whose six trailing X's are
// replaced by letters, new ones while the name is taken.  Allocates nothing.
bool name_unnamed_file(int descriptor, std::string& link_name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::minstd_rand random(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(descriptor));
    char descriptor_path[32];
    std::snprintf(descriptor_path, sizeof descriptor_path, "/proc/self/fd/%d", descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = link_name.size() - 6; i < link_name.size(); ++i)
            link_name[i] = letters[random() % (sizeof letters - 1)];
        if (linkat(AT_FDCWD, descriptor_path, AT_FDCWD, link_name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// The entries come in blocks of their own; a stream buffer would only cut
// them in two.
void unbuffer(std::FILE* stream) {
    std::setvbuf(stream, nullptr, _IONBF, 0);
}

}  // namespace

bool names_are_one_file(const std::string& input_name, const std::string& output_name) {
    struct stat input_status;
    struct stat output_status;
    return stat(input_name.c_str(), &input_status) == 0 &&
           stat(output_name.c_str(), &output_status) == 0 &&
           is_same_file(input_status, output_status);
}

bool may_be_one_file(std::FILE* input_stream, const std::string& output_name) {
    struct stat input_status;
    struct stat output_status;
    if (fstat(fileno(input_stream), &input_status) != 0) return true;
    if (stat(output_name.c_str(), &output_status) != 0) return !means_missing(errno);
    return is_same_file(input_status, output_status);
}

bool can_write_output(const std::string& name) {
    struct stat status;
    if (stat(name.c_str(), &status) == 0)
        return !S_ISDIR(status.st_mode) && access(name.c_str(), W_OK) == 0;
    if (!means_missing(errno)) return false;
    std::string target = resolve_links(name);
    std::string folder = folder_of(target.empty() ? name : target);
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           access(folder.c_str(), W_OK | X_OK) == 0;
}

std::optional<output_file> open_output_file(const std::string& name) {
    output_file output;
    output.target = resolve_links(name);
    struct stat status;
    bool exists = !output.target.empty() && stat(output.target.c_str(), &status) == 0;
    std::string folder = folder_of(output.target);
    // A new file would change what the other names of the output show, its
    // owner, or what a device or pipe is.
    bool in_place = output.target.empty() ||
                    (exists && (!S_ISREG(status.st_mode) || status.st_nlink > 1 ||
                                status.st_uid != geteuid())) ||
                    access(folder.c_str(), W_OK | X_OK) != 0;
    if (in_place) {
        output.target = name;
        output.stream = std::fopen(name.c_str(), "w");
        if (output.stream == nullptr) return std::nullopt;
        unbuffer(output.stream);
        return output;
    }

    mode_t mode = exists ? status.st_mode & 07777 : creation_mode();
    output.replaces = true;
    output.link_name = folder + "/." + base_name_of(output.target) + ".XXXXXX";
    // An unnamed file vanishes with the process, however the run ends; where
    // the file system has none, a named one is removed on every failure.
    int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (descriptor < 0) {
        output.temporary = output.link_name;
        descriptor = mkostemp(output.temporary.data(), O_CLOEXEC);
        if (descriptor < 0) return std::nullopt;
    }
    output.stream = fdopen(descriptor, "w");
    if (output.stream == nullptr) close(descriptor);
    if (output.stream == nullptr || fchmod(descriptor, mode) != 0) {
        discard_output_file(output);
        return std::nullopt;
    }
    unbuffer(output.stream);
    return output;
}

bool close_output_file(output_file& output) {
    bool whole = std::fflush(output.stream) == 0 && !std::ferror(output.stream);
    if (whole && output.replaces && output.temporary.empty()) {
        whole = name_unnamed_file(fileno(output.stream), output.link_name);
        if (whole) output.temporary = output.link_name;
    }
    if (std::fclose(output.stream) != 0) whole = false;
    output.stream = nullptr;
    if (!output.replaces) return whole;
    if (whole && std::rename(output.temporary.c_str(), output.target.c_str()) != 0) whole = false;
    if (!whole && !output.temporary.empty()) unlink(output.temporary.c_str());
    return whole;
}

void discard_output_file(output_file& output) {
    if (output.stream != nullptr) std::fclose(output.stream);
    output.stream = nullptr;
    if (output.replaces && !output.temporary.empty()) unlink(output.temporary.c_str());
}
