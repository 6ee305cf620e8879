// SPDX-License-Identifier: MIT
// The output on POSIX systems.  Only this system's calls belong here; the
// run knows nothing of them.  Linux's unnamed files (O_TMPFILE, named
// through /proc/self/fd) are used where they are there, a named temporary
// file elsewhere and when KALMUNEX_PORTABLE_OUTPUT is set.
#include "output/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/falloc.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// The kernel's rule for protected links and files (fs.protected_symlinks,
// fs.protected_regular, fs.protected_fifos): in a sticky folder that everyone
// may write, a link is followed, and a file or named pipe opened, only when
// it belongs to the user or to the folder's owner; anyone else's may have
// been put there for this user to write into.
bool belongs_here(const struct stat& folder, const struct stat& file) {
    bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || file.st_uid == geteuid() || file.st_uid == folder.st_uid;
}

// The most links followed, as the kernel allows.
constexpr int most_links = 40;

// Removes the named temporary file when a signal ends the run, then lets the
// signal end the process as it would have.  The name is fixed before the
// file exists, and removing it is all the handler does.
volatile std::sig_atomic_t interrupted_folder = -1;
char interrupted_name[32];

extern "C" void remove_temporary_and_stop(int signal_number) {
    if (interrupted_folder >= 0) unlinkat(interrupted_folder, interrupted_name, 0);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Every signal whose default ends the process, but for those the run ignores
// (a broken pipe and a file too large are write errors) and those it was
// started with ignored (nohup), which stay ignored.
void catch_ending_signals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    std::vector<int> ending = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,  SIGABRT,
                               SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,  SIGALRM,
                               SIGTERM, SIGXCPU, SIGSYS,  SIGPROF, SIGVTALRM};
#if defined(__linux__)
    ending.insert(ending.end(), {SIGIO, SIGPWR, SIGSTKFLT});
    for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) ending.push_back(real_time);
#endif
    for (int signal_number : ending) {
        struct sigaction inherited {};
        if (sigaction(signal_number, nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_stop;
        sigfillset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

void remove_temporary_on_signals(int folder, const char* name) {
    catch_ending_signals();
    std::snprintf(interrupted_name, sizeof interrupted_name, "%s", name);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    interrupted_folder = folder;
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

// Whether new files can be made unnamed and named later.
bool unnamed_files_here() {
#if defined(KALMUNEX_UNNAMED_FILES)
    return access("/proc/self/fd", X_OK) == 0;
#else
    return false;
#endif
}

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
    bool locked = false;         // in_place holds the run's lock
    bool through_proc = false;   // base is a descriptor's link in /proc to a pipe
    bool folder_unread = false;  // the folder could be opened to search it only
    bool adds_only = false;      // the folder takes new names but loses none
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
// either; nor is a name that could not be looked at for want of descriptors.
looked after_failure(int error) {
    if (means_missing(error) || error == ELOOP || error == ENAMETOOLONG || error == EMFILE ||
        error == ENFILE)
        return looked::refused;
    return looked::unknown;
}

// Whether the file system holds the links of /proc, whose text is no path
// when they lead to a pipe or a socket.
bool in_proc(int folder) {
#if defined(__linux__)
    struct statfs system;
    return fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
#else
    (void)folder;
    return false;
#endif
}

#if defined(O_PATH)
constexpr int search_only = O_PATH;
#else
constexpr int search_only = O_RDONLY;
#endif

looked walk_folder(int at, const std::string& path, int& followed, int& folder);

// The text of the link `name` in `at`; false with errno set when it cannot
// be read.  Links in /proc give no length beforehand.
bool read_link(int at, const char* name, std::string& text) {
    std::vector<char> target(256);
    for (;;) {
        ssize_t length = readlinkat(at, name, target.data(), target.size());
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) < target.size()) {
            text.assign(target.data(), static_cast<std::size_t>(length));
            return true;
        }
        target.resize(target.size() * 2);
    }
}

// Follows the link `name` in `at`, which leads to a folder.
looked follow_folder_link(int at, const char* name, const struct stat& link, int& followed,
                          int& folder) {
    struct stat at_status;
    if (++followed > most_links) return looked::refused;
    if (fstat(at, &at_status) != 0) return after_failure(errno);
    if (!belongs_here(at_status, link)) return looked::refused;
    std::string text;
    if (!read_link(at, name, text)) return after_failure(errno);
    return walk_folder(at, text, followed, folder);
}

// Opens the folder that `path` names from `at` to search it, following its
// symbolic links as the kernel would for this user, each one checked as the
// output's own: another user's link in a shared sticky folder is refused
// wherever it stands in the path.
looked walk_folder(int at, const std::string& path, int& followed, int& folder) {
    if (path.empty()) return looked::refused;
    int current = openat(path[0] == '/' ? AT_FDCWD : at, path[0] == '/' ? "/" : ".",
                         search_only | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) return after_failure(errno);
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        struct stat status;
        int next = -1;
        looked found = looked::exists;
        if (name == "..") {
            next = openat(current, "..", search_only | O_DIRECTORY | O_CLOEXEC);
        } else if (fstatat(current, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            found = after_failure(errno);
        } else if (S_ISLNK(status.st_mode)) {
            found = follow_folder_link(current, name.c_str(), status, followed, next);
        } else {
            next =
                openat(current, name.c_str(), search_only | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (found == looked::exists && next < 0) found = after_failure(errno);
        close(current);
        if (found != looked::exists) return found;
        current = next;
    }
    folder = current;
    return looked::exists;
}

// A folder descriptor for looking up names in it; one that can be synced
// too, unless the folder may be searched but not read.
looked open_folder(output_place& place, int at, const std::string& path, int& followed) {
    int searched = -1;
    looked found = walk_folder(at, path, followed, searched);
    if (found != looked::exists) return found;
    int folder = openat(searched, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    place.folder_unread = folder < 0;
    if (place.folder_unread) {
        folder = searched;
    } else {
        close(searched);
    }
    if (place.folder >= 0) close(place.folder);
    place.folder = folder;
    return looked::exists;
}

// A link in /proc to a pipe or a socket, as /dev/stdout is when standard
// output is a pipe, is the pipe: written in place as a named one is.
looked follow_proc_link(output_place& place) {
    if (fstatat(place.folder, place.base.c_str(), &place.status, 0) != 0)
        return after_failure(errno);
    if (!S_ISFIFO(place.status.st_mode) && !S_ISSOCK(place.status.st_mode)) return looked::refused;
    place.through_proc = true;
    return looked::exists;
}

// Follows the output's symbolic links from `place.folder` and `place.base`
// to the file that writing the output changes, as the kernel would follow
// them for this user, and fills in its status.
looked follow_links(output_place& place, int& followed) {
    for (;; ++followed) {
        if (fstatat(place.folder, place.base.c_str(), &place.status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? looked::missing : after_failure(errno);
        if (!S_ISLNK(place.status.st_mode)) return looked::exists;
        struct stat folder_status;
        if (followed >= most_links) return looked::refused;
        if (fstat(place.folder, &folder_status) != 0) return after_failure(errno);
        if (!belongs_here(folder_status, place.status)) return looked::refused;
        std::string text;
        if (!read_link(place.folder, place.base.c_str(), text)) return after_failure(errno);
        if (!text.empty() && text[0] != '/' && in_proc(place.folder))
            return follow_proc_link(place);
        std::string folder;
        if (!split_path(text, folder, place.base)) return looked::refused;  // a folder's name
        looked found = open_folder(place, place.folder, folder, followed);
        if (found != looked::exists) return found;
    }
}

bool can_write_folder(int folder) {
    return faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// Whether a file or folder is append-only or immutable (chattr +a, +i),
// which the system says only when it is written.
struct kept_attributes {
    bool append_only = false;
    bool immutable = false;
};

kept_attributes attributes_of(int folder, const char* name) {
    kept_attributes kept;
#if defined(STATX_ATTR_APPEND)
    struct statx status;
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0), 0,
              &status) == 0) {
        kept.append_only = (status.stx_attributes & STATX_ATTR_APPEND) != 0;
        kept.immutable = (status.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    }
#else
    (void)folder;
    (void)name;
#endif
    return kept;
}

// Opens the existing target for writing, as it was looked at: a name that
// has since become a link or another file is refused.  A pipe reached
// through /proc is opened through its link there.
int open_looked_at(const output_place& place) {
    int descriptor = openat(place.folder, place.base.c_str(),
                            O_WRONLY | O_CLOEXEC | (place.through_proc ? 0 : O_NOFOLLOW));
    struct stat opened;
    if (descriptor >= 0 &&
        (fstat(descriptor, &opened) != 0 || !is_same_file(opened, place.status))) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// A socket cannot be opened by its name in /proc, only written through the
// descriptor it is: one of this process's own.
int own_socket(const output_place& place) {
    char* end = nullptr;
    long number = std::strtol(place.base.c_str(), &end, 10);
    struct stat status;
    if (end == place.base.c_str() || *end != '\0' || number < 0 || number > 1 << 20 ||
        fstat(static_cast<int>(number), &status) != 0 || !is_same_file(status, place.status))
        return -1;
    return fcntl(static_cast<int>(number), F_DUPFD_CLOEXEC, 3);
}

// How long a run waits for another program to let go of an output written
// in place: a second run holds it for as long as it writes.
constexpr int lock_wait_milliseconds = 5000;

// Takes the exclusive lock that two runs writing one file in place share.
bool lock_output(int descriptor) {
    for (int waited = 0, pause = 1;; waited += pause, pause = std::min(pause * 2, 100)) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK || waited >= lock_wait_milliseconds) return false;
        struct timespec nap = {0, pause * 1'000'000L};
        nanosleep(&nap, nullptr);
    }
}

}  // namespace

std::variant<output_target, output_refusal> look_at_output(const std::string& name,
                                                           std::FILE* input_stream) {
    output_target place(new output_place);
    std::string folder;
    if (!split_path(name, folder, place->base)) return output_refusal::not_writable;
    int followed = 0;
    looked found = open_folder(*place, AT_FDCWD, folder, followed);
    if (found == looked::exists) found = follow_links(*place, followed);
    if (found == looked::unknown) return output_refusal::same_file;
    if (found == looked::refused) return output_refusal::not_writable;
    struct stat input_status;
    if (fstat(fileno(input_stream), &input_status) != 0) return output_refusal::same_file;
    kept_attributes folder_kept = attributes_of(place->folder, "");
    place->adds_only = folder_kept.append_only;
    if (found == looked::missing) {
        // In a folder that loses no name, only an unnamed new file can be
        // given the output's name whole.
        if (!can_write_folder(place->folder) || (place->adds_only && !unnamed_files_here()))
            return output_refusal::not_writable;
        return place;
    }
    place->exists = true;
    const struct stat& status = place->status;
    if (is_same_file(input_status, status)) return output_refusal::same_file;
    struct stat folder_status;
    if (fstat(place->folder, &folder_status) != 0) return output_refusal::same_file;
    kept_attributes kept =
        place->through_proc ? kept_attributes{} : attributes_of(place->folder, place->base.c_str());
    if (S_ISDIR(status.st_mode) || kept.append_only || kept.immutable ||
        (!S_ISCHR(status.st_mode) && !S_ISBLK(status.st_mode) &&
         !belongs_here(folder_status, status)) ||
        (!S_ISSOCK(status.st_mode) &&
         faccessat(place->folder, place->base.c_str(), W_OK,
                   AT_EACCESS | (place->through_proc ? 0 : AT_SYMLINK_NOFOLLOW)) != 0))
        return output_refusal::not_writable;
    // A new file would change what the other names of the output show, or
    // what a device or pipe is; and one made in a folder that takes none,
    // or loses none, cannot be.  A file of another user is written in place
    // unless this user may give the new one its owner.
    place->writes_in_place = !S_ISREG(status.st_mode) || status.st_nlink > 1 ||
                             !can_write_folder(place->folder) || place->adds_only ||
                             (status.st_uid != geteuid() && geteuid() != 0);
    if (S_ISSOCK(status.st_mode)) {
        place->in_place = own_socket(*place);
        if (place->in_place < 0) return output_refusal::not_writable;
    }
    // A regular file is opened and locked now; a pipe only when the text is
    // there, since opening it waits for a reader.
    if (place->writes_in_place && S_ISREG(status.st_mode)) {
        place->in_place = open_looked_at(*place);
        if (place->in_place < 0) return output_refusal::not_writable;
        place->locked = lock_output(place->in_place);
        if (!place->locked) return output_refusal::not_writable;
    }
    return place;
}

struct output_writing {
    std::FILE* stream = nullptr;
    output_place* place = nullptr;
    bool replaces = false;    // a new file, to be renamed over the target
    char temporary[32] = {};  // its name while it has one
    bool named = false;
    bool cuts_tail = false;        // written in place: the old text's tail goes at the end
    std::vector<char> capability;  // security.capability, which writing takes away
    bool has_capability = false;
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

bool unsupported(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

// Where the file system reserves no room (ext2, FUSE), the room is taken by
// writing: zeros into the holes of the old text, which read as zeros, and
// zeros behind its end, cut off again when the disk is full.
bool write_room(int descriptor, off_t old_size, off_t size) {
    static const char zeros[65536] = {};
    off_t end = std::min(old_size, size);
    bool taken = true;
#if defined(SEEK_HOLE)
    for (off_t hole = lseek(descriptor, 0, SEEK_HOLE); taken && hole >= 0 && hole < end;) {
        off_t data = lseek(descriptor, hole, SEEK_DATA);
        if (data < 0) data = end;
        for (off_t at = hole; taken && at < std::min(data, end);) {
            std::size_t length =
                static_cast<std::size_t>(std::min<off_t>(std::min(data, end) - at, sizeof zeros));
            ssize_t written = pwrite(descriptor, zeros, length, at);
            taken = written > 0;
            at += written;
        }
        hole = data >= end ? end : lseek(descriptor, data, SEEK_HOLE);
    }
#endif
    for (off_t at = old_size; taken && at < size;) {
        std::size_t length = static_cast<std::size_t>(std::min<off_t>(size - at, sizeof zeros));
        ssize_t written = pwrite(descriptor, zeros, length, at);
        taken = written > 0;
        at += written;
    }
    if (!taken && size > old_size) ftruncate(descriptor, old_size);
    return lseek(descriptor, 0, SEEK_SET) == 0 && taken;
}

// Takes the room for `size` bytes before the old text is overwritten, so
// that a full disk leaves that text: blocks that the old text shares with a
// copy (a reflink) are made its own first, since overwriting them needs new
// ones.
bool take_room(int descriptor, off_t old_size, off_t size) {
    if (size == 0) return true;
#if defined(__linux__)
    off_t overwritten = std::min(old_size, size);
    if (overwritten > 0 && fallocate(descriptor, FALLOC_FL_UNSHARE_RANGE, 0, overwritten) != 0 &&
        !unsupported(errno))
        return false;
    if (fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return true;
    if (!unsupported(errno)) return false;
#endif
    return write_room(descriptor, old_size, size);
}

#if defined(__linux__)
constexpr char capability_name[] = "security.capability";

// The file's security.capability, which the kernel takes away when the
// file is written.
void save_capability(int descriptor, output_writing& writing) {
    writing.capability.resize(64);
    ssize_t length;
    while ((length = fgetxattr(descriptor, capability_name, writing.capability.data(),
                               writing.capability.size())) < 0 &&
           errno == ERANGE)
        writing.capability.resize(writing.capability.size() * 2);
    writing.has_capability = length >= 0;
    if (writing.has_capability) writing.capability.resize(static_cast<std::size_t>(length));
}
#endif

bool restore_capability(int descriptor, const output_writing& writing) {
#if defined(__linux__)
    if (writing.has_capability)
        return fsetxattr(descriptor, capability_name, writing.capability.data(),
                         writing.capability.size(), 0) == 0;
#else
    (void)descriptor;
    (void)writing;
#endif
    return true;
}

bool open_in_place(output_writing& writing, std::size_t size) {
    output_place& place = *writing.place;
    int descriptor = place.in_place >= 0 ? place.in_place : open_looked_at(place);
    bool locked = place.locked;
    place.in_place = -1;
    if (descriptor < 0) return false;
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        // Two runs never mix their texts.  The new text is written over the
        // old one into room taken first, and the old tail is cut off when
        // it is whole.
        // Taking room takes the capability away already.
#if defined(__linux__)
        save_capability(descriptor, writing);
#endif
        if ((!locked && !lock_output(descriptor)) ||
            !take_room(descriptor, status.st_size, static_cast<off_t>(size))) {
            restore_capability(descriptor, writing);
            close(descriptor);
            return false;
        }
        writing.cuts_tail = true;
    }
    writing.stream = open_stream(descriptor);
    return writing.stream != nullptr;
}

// Gives the new file what the old one had that says who owns and may read
// it: owner, group and extended attributes (an ACL among them), and no
// access ACL but the old one's: the folder's default ACL may have given it
// one.  False when one of them cannot be kept.
bool keep_ownership(int descriptor, const output_place& place, output_writing& writing) {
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
    bool had_access_list = false;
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
        had_access_list |= std::strcmp(attribute, "system.posix_acl_access") == 0;
    }
    if (kept && !had_access_list && fremovexattr(descriptor, "system.posix_acl_access") != 0)
        kept = errno == ENODATA || errno == ENOTSUP;
    if (kept) save_capability(old, writing);
    close(old);
    return kept;
#else
    (void)writing;
    return true;
#endif
}

// A new file in the target's folder: unnamed where the system has such
// files and can name them later, else under a temporary name.  -1 when none
// can be made.
int make_new_file(output_writing& writing, mode_t mode) {
    output_place& place = *writing.place;
#if defined(KALMUNEX_UNNAMED_FILES)
    if (unnamed_files_here()) {
        int descriptor = openat(place.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (descriptor >= 0) return descriptor;
    }
#endif
    // A folder that loses no name cannot lose a temporary one.
    if (place.adds_only) return -1;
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
    if (place.exists && !keep_ownership(descriptor, place, *writing)) {
        // What the new file cannot keep, the old one keeps written in place.
        close(descriptor);
        remove_new_file(*writing);
        writing->replaces = false;
        writing->has_capability = false;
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

// Names an unnamed new file in the target's folder: under the target's own
// name where the folder loses no name, since no temporary one could go.
bool name_new_file(output_writing& writing, int descriptor) {
#if defined(KALMUNEX_UNNAMED_FILES)
    char descriptor_path[32];
    std::snprintf(descriptor_path, sizeof descriptor_path, "/proc/self/fd/%d", descriptor);
    if (writing.place->adds_only)
        return linkat(AT_FDCWD, descriptor_path, writing.place->folder, writing.place->base.c_str(),
                      AT_SYMLINK_FOLLOW) == 0;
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

// Puts the new name on the disk.  A folder that may be searched but not
// read cannot be synced itself; its file system can, through the new file.
void sync_folder(const output_place& place, int new_file) {
    if (!place.folder_unread) {
        fsync(place.folder);
        return;
    }
#if defined(__linux__)
    syncfs(new_file);
#else
    (void)new_file;
    sync();
#endif
}

// What writing in place took from the file that this user may give back:
// the set-user-ID and set-group-ID bits of the owner's own file.
void restore_mode(int descriptor, const output_place& place) {
    struct stat written;
    if ((place.status.st_mode & (S_ISUID | S_ISGID)) != 0 && place.status.st_uid == geteuid() &&
        fstat(descriptor, &written) == 0 && written.st_mode != place.status.st_mode)
        fchmod(descriptor, place.status.st_mode & 07777);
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
        if (whole) restore_mode(descriptor, place);
        restore_capability(descriptor, writing);
    }
    if (whole && regular) whole = sync_to_disk(descriptor);
    if (whole && writing.replaces && place.exists)
        whole = fchmod(descriptor, place.status.st_mode & 07777) == 0 &&
                restore_capability(descriptor, writing);
    bool named_as_target = writing.replaces && place.adds_only;
    if (whole && writing.replaces && !writing.named) whole = name_new_file(writing, descriptor);
    // The folder is synced through the new file when it cannot be itself,
    // which wants the file open once it has its name.
    int keeper = whole && writing.replaces && place.folder_unread
                     ? fcntl(descriptor, F_DUPFD_CLOEXEC, 3)
                     : -1;
    writing.stream = nullptr;
    if (std::fclose(stream) != 0) whole = false;
    bool placed = false;
    if (writing.replaces) {
        // Only a new file that is whole and closed takes the target's place.
        placed = whole && (named_as_target || renameat(place.folder, writing.temporary,
                                                       place.folder, place.base.c_str()) == 0);
        if (placed) {
            writing.named = false;
            forget_temporary();
            sync_folder(place, keeper);
        }
    }
    if (keeper >= 0) close(keeper);
    return writing.replaces ? placed : whole;  // the discarder removes an unplaced new file
}
