// SPDX-License-Identifier: MIT
// What the Windows test needs of another program, under Wine:
//   helper interrupt c|break|kill PROGRAM ARGUMENTS...
//       runs PROGRAM, sends it Ctrl+C or Ctrl+Break or ends it
//       (TerminateProcess) soon after a .kalmunex- file is in the current folder,
//       and prints whether the file was seen and PROGRAM's exit status;
//   helper hold SECONDS
//       plays an indexer for SECONDS: opens every file of the current folder
//       that it sees (the new .kalmunex- files first), without letting
//       others delete, rename or write it, for a few milliseconds each.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool new_file_seen() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L".kalmunex-*", &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

std::wstring wide(const char* text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, converted.data(), size);
    converted.pop_back();
    return converted;
}

int interrupt(const char* how, int argc, char** argv) {
    bool control_c = std::strcmp(how, "c") == 0;
    bool kill = std::strcmp(how, "kill") == 0;
    std::wstring command;
    for (int i = 0; i < argc; ++i) command += (i > 0 ? L" \"" : L"\"") + wide(argv[i]) + L"\"";
    if (!kill && GetConsoleWindow() == nullptr && !AttachConsole(ATTACH_PARENT_PROCESS))
        AllocConsole();
    // Ctrl+C goes to every program of the console, this one too.
    if (control_c) SetConsoleCtrlHandler(nullptr, TRUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    DWORD flags = control_c ? 0 : CREATE_NEW_PROCESS_GROUP;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("cannot start: %lu\n", GetLastError());
        return 2;
    }
    bool seen = false;
    for (int wait = 0; wait < 20000 && !seen; ++wait) {
        seen = new_file_seen();
        if (!seen && WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
        if (!seen) Sleep(1);
    }
    // While it is written, not in the moment it is made.
    if (seen) Sleep(20);
    if (seen && kill) {
        TerminateProcess(process.hProcess, 9);
    } else if (seen && !GenerateConsoleCtrlEvent(control_c ? CTRL_C_EVENT : CTRL_BREAK_EVENT,
                                                 control_c ? 0 : process.dwProcessId)) {
        std::printf("cannot send: %lu\n", GetLastError());
        TerminateProcess(process.hProcess, 9);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    std::printf("%s %lx\n", seen ? "seen" : "unseen", status);
    return 0;
}

int hold(double seconds) {
    ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (GetTickCount64() < end) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(L"*", &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
            HANDLE file = CreateFileW(found.cFileName, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) continue;
            Sleep(5);
            CloseHandle(file);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "interrupt") == 0)
        return interrupt(argv[2], argc - 3, argv + 3);
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return hold(std::atof(argv[2]));
    return 2;
}
