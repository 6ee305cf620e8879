// Loaded into kalmunex with LD_PRELOAD by the fault tests:
//   KALMUNEX_FAIL_STAT=NAME        stat of NAME fails with ENOMEM;
//   KALMUNEX_FAIL_ALLOCATION=LOW-HIGH every allocation of LOW to HIGH bytes
//                                  fails.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// glibc's own allocator under its internal name. Looking up the real malloc with dlsym could
// itself allocate and come back into the malloc below.
extern "C" void* __libc_malloc(std::size_t size);

extern "C" int stat(const char* path, struct stat* status) {
    using stat_function = int (*)(const char*, struct stat*);
    // RTLD_NEXT skips this library; a plain lookup could find this very function and recurse.
    static const auto real_stat = reinterpret_cast<stat_function>(dlsym(RTLD_NEXT, "stat"));
    const char* failing = std::getenv("KALMUNEX_FAIL_STAT");
    if (failing != nullptr && std::strcmp(path, failing) == 0) {
        errno = ENOMEM;
        return -1;
    }
    return real_stat(path, status);
}

namespace {

// The default range is empty: no size is both at least SIZE_MAX and at most 0, so without the
// variable nothing fails.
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
    // "100-200" fails sizes 100 to 200, both included; "100" alone fails every size from 100 up.
    range.high = *end == '-' ? std::strtoull(end + 1, nullptr, 10) : SIZE_MAX;
    return range;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    static const size_range failing = failing_sizes();
    if (size >= failing.low && size <= failing.high) return nullptr;
    return __libc_malloc(size);
}
