// The output on POSIX systems.  Only this system's calls belong here; the
// run knows nothing of them.  Linux's unnamed files (O_TMPFILE, named
// through /proc/self/fd) are used where they are there, a named temporary
// file elsewhere and when KALMUNEX_PORTABLE_OUTPUT is set.
#include "output/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#if defined(O_TMPFILE) && !defined(KALMUNEX_PORTABLE_OUTPUT)
#define KALMUNEX_UNNAMED_FILES 1
#endif

namespace {

// Errors that mean the file does not exist: then it is no other file either.
bool means_missing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

bool is_same_file(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Splits a path into the folder that holds its last name and that name;
// false when the path names no file (it is empty or ends in a slash, "."
// or "..").
bool split_path(const std::string& path, std::string& folder, std::string& base) {
    std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return !base.empty() && base != "." && base != "..";
}

// The kernel's rule for protected symbolic links (fs.protected_symlinks):
// in a sticky folder that everyone may write, a link is followed only when
// it belongs to the user or to the folder's owner.
bool may_follow(const struct stat& folder, const struct stat& link) {
    bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// The most links followed, as the kernel allows.
constexpr int most_links = 40;

// Removes the named temporary file when the run is interrupted, then lets
// the signal end the process as it would have.  The name is fixed before
// the file exists, and removing it is all the handler does.
int interrupted_folder = -1;
char interrupted_name[32];

extern "C" void remove_temporary_and_stop(int signal_number) {
    if (interrupted_folder >= 0) unlinkat(interrupted_folder, interrupted_name, 0);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void remove_temporary_on_signals(int folder, const char* name) {
    std::snprintf(interrupted_name, sizeof interrupted_name, "%s", name);
    interrupted_folder = folder;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_stop;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

void forget_temporary() {
    interrupted_folder = -1;
}

// A short name of its own for the new file, from the system's random
// source, so that another user can neither foresee nor plant it, and so
// that it fits wherever the output's own name fits.
bool make_temporary_name(char (&name)[32]) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[12];
    if (getentropy(random, sizeof random) != 0) return false;
    std::memcpy(name, ".kalmunex-", 10);
    for (std::size_t i = 0; i < sizeof random; ++i) name[10 + i] = letters[random[i] % 62];
    name[10 + sizeof random] = '\0';
    return true;
}

constexpr int name_attempts = 100;

}  // namespace

std::FILE* open_input_file(const std::string& name) {
    return std::fopen(name.c_str(), "r");
}

struct output_place {
    int folder = -1;   // holds the target, open since it was looked at
    std::string base;  // the target's name there
    bool exists = false;
    struct stat status {};  // the target's, when it exists
    int in_place = -1;      // the target opened for writing in place, or -1
    bool writes_in_place = false;
};

void output_place_closer::operator()(output_place* place) const {
    if (place->in_place >= 0) close(place->in_place);
    if (place->folder >= 0) close(place->folder);
    delete place;
}

bool names_are_one_file(const std::string& input_name, const std::string& output_name) {
    struct stat input_status;
    struct stat output_status;
    return stat(input_name.c_str(), &input_status) == 0 &&
           stat(output_name.c_str(), &output_status) == 0 &&
           is_same_file(input_status, output_status);
}

namespace {

// What looking at a name found: the file that writing the output changes
// exists, is missing (the run makes it), or cannot be written; or the name's
// status could not be had for another reason, so that it may be the input.
enum class looked { exists, missing, refused, unknown };

// How a failed look at the output counts.  A name that cannot exist (in a
// missing folder, a link loop, too long) is no file, so it is not the input
// either.
looked after_failure(int error) {
    if (means_missing(error) || error == ELOOP || error == ENAMETOOLONG) return looked::refused;
    return looked::unknown;
}

// A folder descriptor for looking up names in it; one that can be synced
// too, unless the folder may be searched but not read.
int open_folder(int at, const char* path) {
    int folder = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#if defined(O_PATH)
    if (folder < 0 && errno == EACCES) folder = openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    return folder;
}

// Follows the output's symbolic links from `place.folder` and `place.base`
// to the file that writing the output changes, as the kernel would follow
// them for this user, and fills in its status.
looked follow_links(output_place& place) {
    for (int followed = 0;; ++followed) {
        if (fstatat(place.folder, place.base.c_str(), &place.status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? looked::missing : after_failure(errno);
        if (!S_ISLNK(place.status.st_mode)) return looked::exists;
        struct stat folder_status;
        if (followed == most_links) return looked::refused;
        if (fstat(place.folder, &folder_status) != 0) return after_failure(errno);
        if (!may_follow(folder_status, place.status)) return looked::refused;
        std::vector<char> target(static_cast<std::size_t>(place.status.st_size) + 2);
        ssize_t length = readlinkat(place.folder, place.base.c_str(), target.data(), target.size());
        if (length < 0) return after_failure(errno);
        if (static_cast<std::size_t>(length) >= target.size()) return looked::refused;
        std::string folder;
        if (!split_path(std::string(target.data(), static_cast<std::size_t>(length)), folder,
                        place.base))
            return looked::refused;  // a link to a folder's name
        int next = open_folder(place.folder, folder.c_str());
        if (next < 0) return after_failure(errno);
        close(place.folder);
        place.folder = next;
    }
}

bool can_write_folder(int folder) {
    return faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// Opens the existing target for writing, as it was looked at: a name that
// has since become a link or another file is refused.
int open_looked_at(const output_place& place) {
    int descriptor = openat(place.folder, place.base.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened;
    if (descriptor >= 0 &&
        (fstat(descriptor, &opened) != 0 || !is_same_file(opened, place.status))) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

std::variant<output_target, output_refusal> look_at_output(const std::string& name,
                                                           std::FILE* input_stream) {
    output_target place(new output_place);
    std::string folder;
    if (!split_path(name, folder, place->base)) return output_refusal::not_writable;
    place->folder = open_folder(AT_FDCWD, folder.c_str());
    looked found = place->folder < 0 ? after_failure(errno) : follow_links(*place);
    if (found == looked::unknown) return output_refusal::same_file;
    if (found == looked::refused) return output_refusal::not_writable;
    struct stat input_status;
    if (fstat(fileno(input_stream), &input_status) != 0) return output_refusal::same_file;
    if (found == looked::missing) {
        if (!can_write_folder(place->folder)) return output_refusal::not_writable;
        return place;
    }
    place->exists = true;
    const struct stat& status = place->status;
    if (is_same_file(input_status, status)) return output_refusal::same_file;
    if (S_ISDIR(status.st_mode) ||
        faccessat(place->folder, place->base.c_str(), W_OK, AT_EACCESS) != 0)
        return output_refusal::not_writable;
    // A new file would change what the other names of the output show, or
    // what a device or pipe is; and one made in a folder that takes none
    // cannot be.  A file of another user is written in place unless this
    // user may give the new one its owner.
    place->writes_in_place = !S_ISREG(status.st_mode) || status.st_nlink > 1 ||
                             !can_write_folder(place->folder) ||
                             (status.st_uid != geteuid() && geteuid() != 0);
    // A regular file is opened now; a pipe only when the text is there,
    // since opening it waits for a reader.
    if (place->writes_in_place && S_ISREG(status.st_mode)) {
        place->in_place = open_looked_at(*place);
        if (place->in_place < 0) return output_refusal::not_writable;
    }
    return place;
}

struct output_writing {
    std::FILE* stream = nullptr;
    output_place* place = nullptr;
    bool replaces = false;    // a new file, to be renamed over the target
    char temporary[32] = {};  // its name while it has one
    bool named = false;
    bool cuts_tail = false;  // written in place: the old text's tail goes at the end
};

namespace {

// The entries come in blocks of their own; a stream buffer would only cut
// them in two.
std::FILE* open_stream(int descriptor) {
    std::FILE* stream = fdopen(descriptor, "w");
    if (stream == nullptr) {
        close(descriptor);
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

bool open_in_place(output_writing& writing, std::size_t size) {
    output_place& place = *writing.place;
    int descriptor = place.in_place >= 0 ? place.in_place : open_looked_at(place);
    place.in_place = -1;
    if (descriptor < 0) return false;
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        // Two runs never mix their texts.  The new text is written over the
        // old one into room taken first, and the old tail is cut off when
        // it is whole.
        if (flock(descriptor, LOCK_EX) != 0) {
            close(descriptor);
            return false;
        }
        int room = size == 0 ? 0 : posix_fallocate(descriptor, 0, static_cast<off_t>(size));
        if (room != 0 && room != EOPNOTSUPP && room != EINVAL) {
            close(descriptor);
            return false;
        }
        writing.cuts_tail = true;
    }
    writing.stream = open_stream(descriptor);
    return writing.stream != nullptr;
}

// Gives the new file what the old one had that says who owns and may read
// it: owner, group and extended attributes (an ACL among them).  False when
// one of them cannot be kept.
bool keep_ownership(int descriptor, const output_place& place) {
    if (fchown(descriptor,
               place.status.st_uid == geteuid() ? static_cast<uid_t>(-1) : place.status.st_uid,
               place.status.st_gid) != 0)
        return false;
#if defined(__linux__)
    int old =
        openat(place.folder, place.base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old < 0) return false;
    std::vector<char> names(1024);
    ssize_t size;
    while ((size = flistxattr(old, names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 2);
    bool kept = size >= 0 || errno == ENOTSUP;
    std::vector<char> value(256);
    for (ssize_t at = 0; kept && at < size;
         at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        const char* attribute = &names[at];
        ssize_t length;
        while ((length = fgetxattr(old, attribute, value.data(), value.size())) < 0 &&
               errno == ERANGE)
            value.resize(value.size() * 2);
        kept = length >= 0 && fsetxattr(descriptor, attribute, value.data(),
                                        static_cast<std::size_t>(length), 0) == 0;
    }
    close(old);
    return kept;
#else
    return true;
#endif
}

// A new file in the target's folder: unnamed where the system has such
// files and can name them later, else under a temporary name.  -1 when none
// can be made.
int make_new_file(output_writing& writing, mode_t mode) {
    output_place& place = *writing.place;
#if defined(KALMUNEX_UNNAMED_FILES)
    if (access("/proc/self/fd", X_OK) == 0) {
        int descriptor = openat(place.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (descriptor >= 0) return descriptor;
    }
#endif
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        if (!make_temporary_name(writing.temporary)) return -1;
        remove_temporary_on_signals(place.folder, writing.temporary);
        int descriptor = openat(place.folder, writing.temporary,
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            writing.named = true;
            return descriptor;
        }
        forget_temporary();
        if (errno != EEXIST) return -1;
    }
    return -1;
}

void remove_new_file(output_writing& writing) {
    if (writing.named) unlinkat(writing.place->folder, writing.temporary, 0);
    writing.named = false;
    forget_temporary();
}

}  // namespace

void output_discarder::operator()(output_writing* writing) const {
    if (writing->stream != nullptr) std::fclose(writing->stream);
    if (writing->replaces) remove_new_file(*writing);
    delete writing;
}

output_file open_output_file(output_target& target, std::size_t size) {
    output_file writing(new output_writing);
    writing->place = target.get();
    output_place& place = *target;
    if (place.writes_in_place) return open_in_place(*writing, size) ? std::move(writing) : nullptr;

    // A new output gets the mode the system gives a new file; a replaced
    // one keeps its own, set once the text is written (writing would clear
    // its set-user-ID and set-group-ID bits).
    writing->replaces = true;
    int descriptor = make_new_file(*writing, place.exists ? 0600 : 0666);
    if (descriptor < 0) return nullptr;
    if (place.exists && !keep_ownership(descriptor, place)) {
        // What the new file cannot keep, the old one keeps written in place.
        close(descriptor);
        remove_new_file(*writing);
        writing->replaces = false;
        return open_in_place(*writing, size) ? std::move(writing) : nullptr;
    }
    writing->stream = open_stream(descriptor);
    if (writing->stream == nullptr) return nullptr;
    return writing;
}

std::FILE* stream_of(const output_file& output) {
    return output->stream;
}

namespace {

// A file system that cannot sync a file has nothing more to be asked.
bool sync_to_disk(int descriptor) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
    int synced = fdatasync(descriptor);
#else
    int synced = fsync(descriptor);
#endif
    return synced == 0 || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
}

// Names an unnamed new file in the target's folder.
bool name_new_file(output_writing& writing, int descriptor) {
#if defined(KALMUNEX_UNNAMED_FILES)
    char descriptor_path[32];
    std::snprintf(descriptor_path, sizeof descriptor_path, "/proc/self/fd/%d", descriptor);
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        if (!make_temporary_name(writing.temporary)) return false;
        remove_temporary_on_signals(writing.place->folder, writing.temporary);
        if (linkat(AT_FDCWD, descriptor_path, writing.place->folder, writing.temporary,
                   AT_SYMLINK_FOLLOW) == 0) {
            writing.named = true;
            return true;
        }
        forget_temporary();
        if (errno != EEXIST) return false;
    }
#else
    (void)writing;
    (void)descriptor;
#endif
    return false;
}

}  // namespace

bool commit_output_file(output_file output) {
    output_writing& writing = *output;
    output_place& place = *writing.place;
    std::FILE* stream = writing.stream;
    int descriptor = fileno(stream);
    bool whole = std::fflush(stream) == 0 && !std::ferror(stream);
    // A new file is regular; an output written in place is what was found.
    bool regular = writing.replaces || S_ISREG(place.status.st_mode);
    if (whole && writing.cuts_tail) {
        off_t end = lseek(descriptor, 0, SEEK_CUR);
        whole = end >= 0 && ftruncate(descriptor, end) == 0;
    }
    if (whole && regular) whole = sync_to_disk(descriptor);
    if (whole && writing.replaces && place.exists)
        whole = fchmod(descriptor, place.status.st_mode & 07777) == 0;
    if (whole && writing.replaces && !writing.named) whole = name_new_file(writing, descriptor);
    writing.stream = nullptr;
    if (std::fclose(stream) != 0) whole = false;
    if (!writing.replaces) return whole;
    // Only a new file that is whole and closed takes the target's place.
    if (!whole || renameat(place.folder, writing.temporary, place.folder, place.base.c_str()) != 0)
        return false;  // the discarder removes the new file
    writing.named = false;
    forget_temporary();
    // The new name is on the disk once the folder is.
    fsync(place.folder);
    return true;
}
