// SPDX-License-Identifier: MIT
#include "windows_faults.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One planned failure. The faulty_ functions ask next_fault before each call that can fail, and it
// uses up the counts of these entries.
struct fault {
    std::string call;
    DWORD error;
    int count;  // -1: every call
};

// Splits the variable at spaces: "replace:1177 delete:32:2 move:5:*" gives counts 1, 2 and -1.
// Unset or empty gives no faults, and a word without a colon is skipped.
std::vector<fault> read_faults() {
    std::vector<fault> faults;
    const char* asked = std::getenv("KALMUNEX_WINDOWS_FAULTS");
    std::string words = asked == nullptr ? "" : asked;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        std::string word = words.substr(start, end - start);
        start = end + 1;
        std::size_t colon = word.find(':');
        if (colon == std::string::npos) continue;
        std::size_t second = word.find(':', colon + 1);
        std::string count = second == std::string::npos ? "1" : word.substr(second + 1);
        // atoi stops at the second colon, so "32:2" still gives error 32.
        faults.push_back({word.substr(0, colon),
                          static_cast<DWORD>(std::atoi(word.c_str() + colon + 1)),
                          count == "*" ? -1 : std::atoi(count.c_str())});
    }
    return faults;
}

// The error the next call of `call` fails with, or ERROR_SUCCESS.
DWORD next_fault(const char* call) {
    // Read once, at the first call, so the counts last for the process and later changes to the
    // variable have no effect.
    static std::vector<fault> faults = read_faults();
    for (fault& planned : faults) {
        // A used-up entry is passed over, so "move:5:2 move:32" fails twice with 5, once with 32,
        // then succeeds.
        if (planned.call != call || planned.count == 0) continue;
        if (planned.count > 0) --planned.count;
        return planned.error;
    }
    return ERROR_SUCCESS;
}

std::vector<std::wstring> backups;

bool is_backup(LPCWSTR name) {
    for (const std::wstring& backup : backups)
        if (backup == name) return true;
    return false;
}

// Fails as a file being deleted does: ERROR_ACCESS_DENIED, with the
// status that tells it.
void fail_with(DWORD error) {
    // The converter's result is dropped: it is called because it also records the status as the
    // thread's last one. SetLastError comes last, so that the lookups cannot overwrite the error.
    if (error == ERROR_ACCESS_DENIED) {
        using status_converter = ULONG(WINAPI*)(LONG);
        auto convert = reinterpret_cast<status_converter>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError")));
        if (convert != nullptr) convert(static_cast<LONG>(0xC0000056));  // STATUS_DELETE_PENDING
    }
    SetLastError(error);
}

}  // namespace

#undef ReplaceFileW
#undef MoveFileExW
#undef DeleteFileW
#undef CreateFileW

BOOL faulty_replace_file(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                         LPVOID exclude, LPVOID reserved) {
    // Noted before any fault, so that a later move from this name counts as "restore" even when
    // this call fails.
    if (backup != nullptr) backups.emplace_back(backup);
    DWORD error = next_fault("replace");
    if (error == ERROR_SUCCESS)
        return ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
    // The names are undefined above, so these calls reach the system and use up no planned fault.
    // They precede fail_with, which sets the error the caller sees.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && backup == nullptr) DeleteFileW(replaced);
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && backup != nullptr)
        MoveFileExW(replaced, backup, 0);
    fail_with(error);
    return FALSE;
}

BOOL faulty_move_file(LPCWSTR from, LPCWSTR to, DWORD flags) {
    DWORD error = next_fault(is_backup(from) ? "restore" : "move");
    if (error == ERROR_SUCCESS) return MoveFileExW(from, to, flags);
    fail_with(error);
    return FALSE;
}

BOOL faulty_delete_file(LPCWSTR name) {
    DWORD error = next_fault("delete");
    if (error == ERROR_SUCCESS) return DeleteFileW(name);
    fail_with(error);
    return FALSE;
}

HANDLE faulty_create_file(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE model) {
    // Opening an existing file uses up no "create" count.
    DWORD error = disposition == CREATE_NEW ? next_fault("create") : ERROR_SUCCESS;
    if (error == ERROR_SUCCESS)
        return CreateFileW(name, access, sharing, security, disposition, flags, model);
    // Not fail_with: error 5 here must not carry the status of a file being deleted.
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}
