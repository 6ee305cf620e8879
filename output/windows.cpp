// The output on Windows.  Only the Win32 API and standard C++ belong
// here; the run knows nothing of them.  Names are UTF-8 in the run and wide
// characters here.
//
// rand_s, the system's random source, is declared only when asked for.
#define _CRT_RAND_S
#include <stdlib.h>

#include "output/output.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        size);
    return converted;
}

// A file's identity: its volume's serial number and its index there.
struct file_identity {
    DWORD volume;
    DWORD high;
    DWORD low;

    bool operator==(const file_identity&) const = default;
};

bool identity_of(HANDLE file, file_identity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return false;
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                information.nFileIndexLow};
    return true;
}

// Opens a name only to ask about it: no access to its data, every sharing.
HANDLE open_to_look(const std::wstring& name) {
    return CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identity_of(const std::wstring& name, file_identity& identity) {
    HANDLE file = open_to_look(name);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool known = identity_of(file, identity);
    CloseHandle(file);
    return known;
}

std::wstring folder_of(const std::wstring& path) {
    std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// A short name of its own for the new file, from the system's random
// source.
std::wstring temporary_name(const std::wstring& folder) {
    static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring name = folder + L"\\.kalmunex-";
    for (int i = 0; i < 12; ++i) {
        unsigned int random = 0;
        rand_s(&random);
        name += letters[random % 36];
    }
    return name;
}

constexpr int name_attempts = 100;

}  // namespace

std::FILE* open_input_file(const std::string& name) {
    return _wfopen(wide(name).c_str(), L"rb");
}

bool names_are_one_file(const std::string& input_name, const std::string& output_name) {
    file_identity input{};
    file_identity output{};
    return identity_of(wide(input_name), input) && identity_of(wide(output_name), output) &&
           input == output;
}

struct output_place {
    std::wstring name;  // in full: replacing a file wants the whole path
    bool exists = false;
    bool in_place = false;  // a device such as NUL or CON
};

void output_place_closer::operator()(output_place* place) const {
    delete place;
}

std::variant<output_target, output_refusal> look_at_output(const std::string& name,
                                                           std::FILE* input_stream) {
    output_target place(new output_place);
    if (name.empty()) return output_refusal::not_writable;
    std::wstring given = wide(name);
    DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0) return output_refusal::not_writable;
    place->name.resize(size);
    size = GetFullPathNameW(given.c_str(), size, place->name.data(), nullptr);
    place->name.resize(size);
    // A device (NUL, CON) is written in place; of a file, its identity.
    file_identity output_identity{};
    bool known = false;
    HANDLE looked = open_to_look(place->name);
    if (looked != INVALID_HANDLE_VALUE) {
        place->in_place = GetFileType(looked) == FILE_TYPE_CHAR;
        known = !place->in_place && identity_of(looked, output_identity);
        CloseHandle(looked);
        if (place->in_place) {
            place->exists = true;
            return place;
        }
    }
    DWORD attributes = GetFileAttributesW(place->name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            // A name no file can have, or one that cannot be looked at.
            if (error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
                error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_DIRECTORY)
                return output_refusal::not_writable;
            return output_refusal::same_file;
        }
        DWORD folder = GetFileAttributesW(folder_of(place->name).c_str());
        if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return output_refusal::not_writable;
        return place;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return output_refusal::not_writable;
    place->exists = true;
    file_identity input_identity{};
    HANDLE input = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input_stream)));
    if (!known || !identity_of(input, input_identity) || input_identity == output_identity)
        return output_refusal::same_file;
    return place;
}

struct output_writing {
    std::FILE* stream = nullptr;
    output_place* place = nullptr;
    std::wstring temporary;  // the new file, empty when written in place
};

void output_discarder::operator()(output_writing* writing) const {
    if (writing->stream != nullptr) std::fclose(writing->stream);
    if (!writing->temporary.empty()) DeleteFileW(writing->temporary.c_str());
    delete writing;
}

output_file open_output_file(output_target& target, std::size_t) {
    output_file writing(new output_writing);
    writing->place = target.get();
    if (target->in_place) {
        writing->stream = _wfopen(target->name.c_str(), L"wb");
        return writing->stream != nullptr ? std::move(writing) : nullptr;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < name_attempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        writing->temporary = temporary_name(folder_of(target->name));
        file = CreateFileW(writing->temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            writing->temporary.clear();
            return nullptr;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        writing->temporary.clear();
        return nullptr;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        return nullptr;
    }
    writing->stream = _fdopen(descriptor, "wb");
    if (writing->stream == nullptr) {
        _close(descriptor);
        return nullptr;
    }
    std::setvbuf(writing->stream, nullptr, _IONBF, 0);
    return writing;
}

std::FILE* stream_of(const output_file& output) {
    return output->stream;
}

bool commit_output_file(output_file output) {
    output_writing& writing = *output;
    std::FILE* stream = writing.stream;
    bool whole = std::fflush(stream) == 0 && !std::ferror(stream);
    if (whole && !writing.temporary.empty())
        whole = FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) != 0;
    writing.stream = nullptr;
    if (std::fclose(stream) != 0) whole = false;
    if (!whole || writing.temporary.empty()) return whole;
    // The old file's attributes and security go to the new one.
    const output_place& place = *writing.place;
    bool placed = place.exists
                      ? ReplaceFileW(place.name.c_str(), writing.temporary.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                      : MoveFileExW(writing.temporary.c_str(), place.name.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (placed) writing.temporary.clear();
    return placed;  // otherwise the discarder removes the new file
}
