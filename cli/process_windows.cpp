// SPDX-License-Identifier: MIT
// The process on Windows.  The arguments are taken from the wide command
// line, so that names outside the code page arrive whole, as UTF-8.
#include "process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// Behind windows.h, whose types it uses.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

std::string utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    converted.pop_back();  // the terminating NUL
    return converted;
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(utf8(arguments[i]));
    LocalFree(arguments);
    return names;
}

void use_plain_standard_output() {
    _setmode(_fileno(stdout), _O_BINARY);
}

// Windows hands a closed standard stream over as no handle at all, and
// has no signal for a reader gone or a file too large: a write fails.
void guard_standard_streams() {}
