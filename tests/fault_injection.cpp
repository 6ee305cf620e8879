// Loaded into kalmunex with LD_PRELOAD by the fault tests:
//   KALMUNEX_FAIL_STAT=NAME        stat of NAME fails with ENOMEM;
//   KALMUNEX_FAIL_ALLOCATION=BYTES every allocation of BYTES or more fails.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);

extern "C" int stat(const char* path, struct stat* status) {
    using stat_function = int (*)(const char*, struct stat*);
    static const auto real_stat = reinterpret_cast<stat_function>(dlsym(RTLD_NEXT, "stat"));
    const char* failing = std::getenv("KALMUNEX_FAIL_STAT");
    if (failing != nullptr && std::strcmp(path, failing) == 0) {
        errno = ENOMEM;
        return -1;
    }
    return real_stat(path, status);
}

extern "C" void* malloc(std::size_t size) {
    static const std::size_t limit = [] {
        const char* bytes = std::getenv("KALMUNEX_FAIL_ALLOCATION");
        return bytes != nullptr ? std::strtoull(bytes, nullptr, 10) : SIZE_MAX;
    }();
    if (size >= limit) return nullptr;
    return __libc_malloc(size);
}
