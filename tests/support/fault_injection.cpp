// SPDX-License-Identifier: MIT
// Loaded into kalmunex with LD_PRELOAD by the fault tests:
//   KALMUNEX_FAIL_STAT=NAME        stat and fstatat of NAME fail with ENOMEM;
//   KALMUNEX_FAIL_FSTAT=1          fstat fails with EIO;
//   KALMUNEX_FSTAT_SIZE=N          fstat gives a regular file the size N, as
//                                  for a file that grows while it is read;
//   KALMUNEX_FAIL_SYNC=1           fdatasync and fsync fail with EIO;
//   KALMUNEX_RECORD_SYNCS=FILE     each fdatasync and fsync adds a line to
//                                  FILE: "file" or "folder", what it syncs;
//   KALMUNEX_FAIL_CLOSE=1          fclose closes, then fails with EIO;
//   KALMUNEX_NO_UNNAMED_FILES=1    opening an unnamed file (O_TMPFILE) fails
//                                  with EOPNOTSUPP, as where there are none;
//   KALMUNEX_TAKEN_NAMES=N         the first N new names (an exclusive
//                                  create, a link) are taken: EEXIST;
//   KALMUNEX_FAIL_ALLOCATION=LOW-HIGH every allocation of LOW to HIGH bytes
//                                  fails;
//   KALMUNEX_FILL_AFTER_ROOM=PATH  once room has been taken (fallocate, not
//                                  an unsharing), PATH is written until the
//                                  disk is full, as by another program.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool asked(const char* variable) {
    return std::getenv(variable) != nullptr;
}

bool failing_name(const char* path) {
    const char* failing = std::getenv("KALMUNEX_FAIL_STAT");
    return failing != nullptr && std::strcmp(path, failing) == 0;
}

// Whether the next new name is one of those taken.
bool name_taken() {
    static int left = [] {
        const char* count = std::getenv("KALMUNEX_TAKEN_NAMES");
        return count == nullptr ? 0 : std::atoi(count);
    }();
    if (left == 0) return false;
    --left;
    return true;
}

int fail_with(int error) {
    errno = error;
    return -1;
}

}  // namespace

extern "C" int stat(const char* path, struct stat* status) {
    static const auto real_stat = real<int (*)(const char*, struct stat*)>("stat");
    if (failing_name(path)) return fail_with(ENOMEM);
    return real_stat(path, status);
}

extern "C" int fstatat(int folder, const char* path, struct stat* status, int flags) {
    static const auto real_fstatat = real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    if (failing_name(path)) return fail_with(ENOMEM);
    return real_fstatat(folder, path, status, flags);
}

// On 64-bit systems the two are the same structure.
extern "C" int fstatat64(int folder, const char* path, struct stat64* status, int flags) {
    return fstatat(folder, path, reinterpret_cast<struct stat*>(status), flags);
}

extern "C" int fstat(int descriptor, struct stat* status) {
    static const auto real_fstat = real<int (*)(int, struct stat*)>("fstat");
    if (asked("KALMUNEX_FAIL_FSTAT")) return fail_with(EIO);
    int result = real_fstat(descriptor, status);
    const char* size = std::getenv("KALMUNEX_FSTAT_SIZE");
    if (result == 0 && size != nullptr && S_ISREG(status->st_mode))
        status->st_size = static_cast<off_t>(std::strtoll(size, nullptr, 10));
    return result;
}

extern "C" int fstat64(int descriptor, struct stat64* status) {
    return fstat(descriptor, reinterpret_cast<struct stat*>(status));
}

namespace {

void record_sync(int descriptor) {
    const char* record = std::getenv("KALMUNEX_RECORD_SYNCS");
    if (record == nullptr) return;
    struct stat status;
    const char* what =
        fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) ? "folder\n" : "file\n";
    int file = open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return;
    [[maybe_unused]] ssize_t written = write(file, what, std::strlen(what));
    close(file);
}

}  // namespace

extern "C" int fdatasync(int descriptor) {
    static const auto real_fdatasync = real<int (*)(int)>("fdatasync");
    record_sync(descriptor);
    if (asked("KALMUNEX_FAIL_SYNC")) return fail_with(EIO);
    return real_fdatasync(descriptor);
}

extern "C" int fsync(int descriptor) {
    static const auto real_fsync = real<int (*)(int)>("fsync");
    record_sync(descriptor);
    if (asked("KALMUNEX_FAIL_SYNC")) return fail_with(EIO);
    return real_fsync(descriptor);
}

extern "C" int fclose(std::FILE* stream) {
    static const auto real_fclose = real<int (*)(std::FILE*)>("fclose");
    int closed = real_fclose(stream);
    if (asked("KALMUNEX_FAIL_CLOSE")) {
        errno = EIO;
        return EOF;
    }
    return closed;
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    static const auto real_openat = real<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && asked("KALMUNEX_NO_UNNAMED_FILES"))
        return fail_with(EOPNOTSUPP);
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0 && name_taken()) return fail_with(EEXIST);
    return real_openat(folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    int mode = va_arg(arguments, int);
    va_end(arguments);
    return openat(folder, path, flags, mode);
}

namespace {

// Writes the file the switch names until the disk takes no more.
int fill_disk_after(int taken) {
    const char* path = std::getenv("KALMUNEX_FILL_AFTER_ROOM");
    if (taken != 0 || path == nullptr) return taken;
    int filler = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    static const char zeros[65536] = {};
    for (std::size_t block = sizeof zeros; filler >= 0 && block >= 512; block /= 2)
        while (write(filler, zeros, block) == static_cast<ssize_t>(block)) {
        }
    if (filler >= 0) close(filler);
    return taken;
}

}  // namespace

extern "C" int fallocate(int descriptor, int mode, off_t offset, off_t length) {
    static const auto real_fallocate = real<int (*)(int, int, off_t, off_t)>("fallocate");
    int taken = real_fallocate(descriptor, mode, offset, length);
    return (mode & FALLOC_FL_UNSHARE_RANGE) != 0 ? taken : fill_disk_after(taken);
}

extern "C" int fallocate64(int descriptor, int mode, off_t offset, off_t length) {
    return fallocate(descriptor, mode, offset, length);
}

extern "C" int posix_fallocate(int descriptor, off_t offset, off_t length) {
    static const auto real_posix_fallocate = real<int (*)(int, off_t, off_t)>("posix_fallocate");
    return fill_disk_after(real_posix_fallocate(descriptor, offset, length));
}

extern "C" int posix_fallocate64(int descriptor, off_t offset, off_t length) {
    return posix_fallocate(descriptor, offset, length);
}

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    static const auto real_linkat =
        real<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (name_taken()) return fail_with(EEXIST);
    return real_linkat(from_folder, from, to_folder, to, flags);
}

namespace {

struct size_range {
    std::size_t low = SIZE_MAX;
    std::size_t high = 0;
};

size_range failing_sizes() {
    size_range range;
    const char* bytes = std::getenv("KALMUNEX_FAIL_ALLOCATION");
    if (bytes == nullptr) return range;
    char* end = nullptr;
    range.low = std::strtoull(bytes, &end, 10);
    range.high = *end == '-' ? std::strtoull(end + 1, nullptr, 10) : SIZE_MAX;
    return range;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    static const size_range failing = failing_sizes();
    if (size >= failing.low && size <= failing.high) return nullptr;
    return __libc_malloc(size);
}
