// SPDX-License-Identifier: MIT
// The output on Windows.  Only the Win32 API and standard C++ belong
// here; the run knows nothing of them.  Names are UTF-8 in the run and wide
// characters here.
//
// Windows lets another program hold a file for a moment (an indexer, a
// virus scanner, a second run), and then a call on it fails with a sharing
// violation; such calls are tried again for about a second before the run
// gives up.
//
// rand_s, the system's random source, is declared only when asked for.
#define _CRT_RAND_S
#include <stdlib.h>

#include "output/output.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#if defined(KALMUNEX_WINDOWS_FAULTS)
// A test build's stand-ins for the calls whose rare failures Windows shows
// only now and then.
#include "windows_faults.h"
#endif

#include <fcntl.h>
#include <io.h>

#include <algorithm>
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

// The longest name a folder holds on every file system Windows writes
// (NTFS, FAT, exFAT, ReFS), in UTF-16 units.
constexpr std::size_t longest_name = 255;

bool has_name_too_long(const std::wstring& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        if (end - start > longest_name) return true;
        start = end + 1;
    }
    return false;
}

// A name in the device namespace (\\.\CON, \\.\NUL), which is what
// GetFullPathNameW makes of a device's reserved name.
bool is_device_path(const std::wstring& path) {
    return path.starts_with(L"\\\\.\\");
}

// A file as the system names it once every link to it (a symbolic link,
// a junction on the way) is followed: a full path, without the \\?\ that
// the system puts before it.
std::wstring final_name_of(HANDLE file) {
    std::wstring name(MAX_PATH, L'\0');
    DWORD size = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size >= name.size()) {
        name.resize(size);
        size = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (size == 0 || size >= name.size()) return {};
    name.resize(size);
    if (name.starts_with(L"\\\\?\\UNC\\")) return L"\\" + name.substr(7);
    if (name.starts_with(L"\\\\?\\")) return name.substr(4);
    return name;
}

bool same_names(const std::wstring& first, const std::wstring& second) {
    return CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

// The tries of a call that another program's brief hold on a file makes
// fail; the pauses between them grow to 64 ms, under two seconds in all.
constexpr int tries = 32;

// RtlGetLastNtStatus tells a file being deleted from one this user may not
// touch: both are ERROR_ACCESS_DENIED.
using last_status_getter = LONG(WINAPI*)();
const last_status_getter last_nt_status = reinterpret_cast<last_status_getter>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
constexpr LONG status_delete_pending = static_cast<LONG>(0xC0000056);

// Errors that end when another program lets go of the file: it holds it
// open without sharing (and a file that is open cannot be replaced), has a
// part of it locked, or is deleting it, which ends when the last program
// that has it open closes it.  `name` is the file that would be written,
// replaced or removed.
bool is_transient(DWORD error, const std::wstring& name) {
    // ReplaceFileW could not move the old file away: both keep their names.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
        error == ERROR_UNABLE_TO_REMOVE_REPLACED)
        return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    if (last_nt_status != nullptr && last_nt_status() == status_delete_pending) return true;
    // A file this user may write is denied only while another has it open,
    // and a name only while another run's file comes and goes there.
    DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// Whether a call that failed with `error` is tried again, after a pause
// that grows with each try and is a little random, so that two runs that
// met once do not meet again.
bool pause_before_retry(DWORD error, const std::wstring& name, int& tried) {
    if (++tried == tries || !is_transient(error, name)) return false;
    unsigned int random = 0;
    rand_s(&random);
    DWORD pause = 1u << std::min(tried, 6);
    Sleep(pause / 2 + random % pause);
    return true;
}

bool move_file(const std::wstring& from, const std::wstring& to, DWORD flags) {
    for (int tried = 0;;) {
        if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
        if (!pause_before_retry(GetLastError(), to, tried)) return false;
    }
}

// True when the file is gone, or was never there.
bool delete_file(const std::wstring& name) {
    for (int tried = 0;;) {
        if (DeleteFileW(name.c_str())) return true;
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return true;
        if (!pause_before_retry(error, name, tried)) return false;
    }
}

// Only a name that is surely missing: one that cannot be looked at may be
// there.
bool is_missing(const std::wstring& name) {
    return GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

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
    HANDLE device = INVALID_HANDLE_VALUE;  // a device such as NUL or CON, open for writing
    bool in_place = false;                 // a file in a folder that takes no new file
    // The new file, made when the output is looked at, so that a folder
    // that takes none is known before the input is read.
    std::wstring temporary;
    HANDLE new_file = INVALID_HANDLE_VALUE;
    bool marked = false;  // for deletion
};

namespace {

// An interrupted run (Ctrl+C, Ctrl+Break, the console closed) removes the
// new file.  While it is written it is marked for deletion, which the
// system carries out when the process ends, however it ends; it has a name
// that stays only while it is put in the target's place, which is done
// holding `placing`, and then the handler waits for that to end.
SRWLOCK placing = SRWLOCK_INIT;
const wchar_t* interrupted_temporary = nullptr;

BOOL WINAPI remove_temporary_and_stop(DWORD) {
    // Never released: the process ends with this handler.
    AcquireSRWLockExclusive(&placing);
    if (interrupted_temporary != nullptr) DeleteFileW(interrupted_temporary);
    return FALSE;  // the system ends the process, as it would have
}

bool mark_for_deletion(HANDLE file, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// A new file in the target's folder under a name of its own, marked for
// deletion until it is whole where the file system lets it be.
bool make_new_file(output_place& place) {
    SetConsoleCtrlHandler(remove_temporary_and_stop, TRUE);
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        place.temporary = temporary_name(folder_of(place.name));
        HANDLE file = CreateFileW(place.temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            place.new_file = file;
            place.marked = mark_for_deletion(file, true);
            interrupted_temporary = place.temporary.c_str();
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    place.temporary.clear();
    return false;
}

// Removes the new file, unless it has gone to the writing.
void remove_new_file(output_place& place) {
    AcquireSRWLockExclusive(&placing);
    if (place.new_file != INVALID_HANDLE_VALUE) CloseHandle(place.new_file);  // a marked file goes
    if (!place.marked && !place.temporary.empty()) DeleteFileW(place.temporary.c_str());
    if (!place.temporary.empty()) interrupted_temporary = nullptr;
    place.new_file = INVALID_HANDLE_VALUE;
    place.temporary.clear();
    ReleaseSRWLockExclusive(&placing);
}

}  // namespace

void output_place_closer::operator()(output_place* place) const {
    if (place->device != INVALID_HANDLE_VALUE) CloseHandle(place->device);
    remove_new_file(*place);
    delete place;
}

namespace {

// Opens a device for writing, as it was looked at, so that one that cannot
// be written (CON without a console) is refused before the input is read.
HANDLE open_device(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

}  // namespace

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
    if (has_name_too_long(place->name)) return output_refusal::not_writable;
    // A device (NUL, CON) is written in place; of a file, its identity, and
    // the name it has once its links are followed.
    file_identity output_identity{};
    bool known = false;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    for (int tried = 0;;) {
        HANDLE looked = open_to_look(place->name);
        DWORD open_error = GetLastError();
        bool device = looked != INVALID_HANDLE_VALUE && GetFileType(looked) == FILE_TYPE_CHAR;
        if (looked != INVALID_HANDLE_VALUE && !device) {
            known = identity_of(looked, output_identity);
            std::wstring final_name = final_name_of(looked);
            if (!final_name.empty() && !same_names(final_name, place->name))
                place->name = final_name;
        }
        if (looked != INVALID_HANDLE_VALUE) CloseHandle(looked);
        if (device || (looked == INVALID_HANDLE_VALUE && is_device_path(place->name))) {
            place->device = open_device(place->name);
            if (place->device == INVALID_HANDLE_VALUE) return output_refusal::not_writable;
            place->exists = true;
            return place;
        }
        attributes = GetFileAttributesW(place->name.c_str());
        // A file that another run is putting in place is missing, or held,
        // for a moment.
        bool coming = looked == INVALID_HANDLE_VALUE && attributes != INVALID_FILE_ATTRIBUTES &&
                      (open_error == ERROR_FILE_NOT_FOUND || is_transient(open_error, place->name));
        if (!coming || !pause_before_retry(ERROR_SHARING_VIOLATION, place->name, tried)) break;
    }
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
        if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            !make_new_file(*place))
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
    // An existing file in a folder that takes no new one is written in place.
    if (!make_new_file(*place)) {
        if (GetLastError() != ERROR_ACCESS_DENIED) return output_refusal::not_writable;
        place->in_place = true;
    }
    return place;
}

struct output_writing {
    std::FILE* stream = nullptr;
    output_place* place = nullptr;
    std::wstring temporary;              // the new file, empty when written in place
    HANDLE file = INVALID_HANDLE_VALUE;  // the new file while it is open
    bool marked = false;                 // and marked for deletion
    bool cuts_tail = false;              // written in place: the old text's tail goes at the end
};

namespace {

// The entries come in blocks of their own; a stream buffer would only cut
// them in two.
std::FILE* open_stream(HANDLE file) {
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        _close(descriptor);
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

// A file in a folder that takes no new file is written in place, another
// run kept out by the sharing, into room taken first, so that a full disk
// leaves the old text.
bool open_in_place(output_writing& writing, std::size_t size) {
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int tried = 0; file == INVALID_HANDLE_VALUE;) {
        file = CreateFileW(writing.place->name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE &&
            !pause_before_retry(GetLastError(), writing.place->name, tried))
            return false;
    }
    LARGE_INTEGER old_size{};
    LARGE_INTEGER new_size{};
    new_size.QuadPart = static_cast<LONGLONG>(size);
    LARGE_INTEGER start{};
    if (!GetFileSizeEx(file, &old_size) ||
        (new_size.QuadPart > old_size.QuadPart &&
         (!SetFilePointerEx(file, new_size, nullptr, FILE_BEGIN) || !SetEndOfFile(file))) ||
        !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        CloseHandle(file);
        return false;
    }
    writing.cuts_tail = true;
    writing.stream = open_stream(file);
    return writing.stream != nullptr;
}

}  // namespace

void output_discarder::operator()(output_writing* writing) const {
    AcquireSRWLockExclusive(&placing);
    if (writing->stream != nullptr) std::fclose(writing->stream);  // a marked file goes
    if (!writing->marked && !writing->temporary.empty()) delete_file(writing->temporary);
    interrupted_temporary = nullptr;
    ReleaseSRWLockExclusive(&placing);
    delete writing;
}

output_file open_output_file(output_target& target, std::size_t size) {
    output_file writing(new output_writing);
    writing->place = target.get();
    if (target->device != INVALID_HANDLE_VALUE) {
        writing->stream = open_stream(target->device);
        target->device = INVALID_HANDLE_VALUE;
        return writing->stream != nullptr ? std::move(writing) : nullptr;
    }
    if (target->in_place) return open_in_place(*writing, size) ? std::move(writing) : nullptr;
    // The new file goes from the target to the writing.
    AcquireSRWLockExclusive(&placing);
    writing->temporary = target->temporary;
    writing->file = target->new_file;
    writing->marked = target->marked;
    interrupted_temporary = writing->temporary.c_str();
    target->temporary.clear();
    target->new_file = INVALID_HANDLE_VALUE;
    ReleaseSRWLockExclusive(&placing);
    writing->stream = open_stream(writing->file);
    if (writing->stream == nullptr) {
        writing->file = INVALID_HANDLE_VALUE;  // closed
        return nullptr;
    }
    return writing;
}

std::FILE* stream_of(const output_file& output) {
    return output->stream;
}

namespace {

// Puts the whole new file in the place of the existing target.  The old
// file goes to a name of its own first (ReplaceFileW's backup), so that
// wherever ReplaceFileW stops, both texts are found: the new one at the
// target or under its temporary name, the old one at the target or under
// the backup name.  False when the target has a whole text other than the
// new one; `kept` when it has none, and the new file is left where it is.
bool replace_target(output_writing& writing, bool& kept) {
    const std::wstring& target = writing.place->name;
    std::wstring backup = temporary_name(folder_of(target));
    // The old file's attributes and security go to the new one.
    DWORD error = ERROR_SUCCESS;
    for (int tried = 0;;) {
        if (ReplaceFileW(target.c_str(), writing.temporary.c_str(), backup.c_str(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            error = ERROR_SUCCESS;
            break;
        }
        error = GetLastError();
        // The target is missing for the moment another run puts its own
        // new file in its place.
        bool missing = error == ERROR_FILE_NOT_FOUND;
        if (!pause_before_retry(missing ? ERROR_SHARING_VIOLATION : error, target, tried)) break;
    }
    if (error == ERROR_SUCCESS) {
        delete_file(backup);
        return true;
    }
    bool removed = error == ERROR_FILE_NOT_FOUND && is_missing(target);
    if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
        !removed)
        return false;  // both files as they were
    // ReplaceFileW stopped half way, or the target was removed during the
    // run: the new file is moved into place.
    if (move_file(writing.temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        delete_file(backup);
        return true;
    }
    // The old text goes back, unless another file has taken its name.  Where
    // neither can be put back that ReplaceFileW took away, both are left.
    if (!is_missing(backup) && is_missing(target))
        move_file(backup, target, MOVEFILE_WRITE_THROUGH);
    if (is_missing(target) && (!removed || !is_missing(backup))) {
        kept = true;
        return false;
    }
    delete_file(backup);
    return false;
}

}  // namespace

bool commit_output_file(output_file output) {
    output_writing& writing = *output;
    std::FILE* stream = writing.stream;
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    bool whole = std::fflush(stream) == 0 && !std::ferror(stream);
    if (whole && writing.cuts_tail) whole = SetEndOfFile(file) != 0;
    // A file goes to the disk; a device has nothing to be asked.
    if (whole && (writing.file != INVALID_HANDLE_VALUE || writing.cuts_tail))
        whole = FlushFileBuffers(file) != 0;
    if (writing.file == INVALID_HANDLE_VALUE) {
        writing.stream = nullptr;
        if (std::fclose(stream) != 0) whole = false;
        return whole;
    }
    // An interrupted run waits until the new file has taken the target's
    // place, or has been removed.
    AcquireSRWLockExclusive(&placing);
    if (whole && writing.marked) whole = mark_for_deletion(file, false);
    writing.marked = !whole && writing.marked;  // then removed as it is closed
    writing.stream = nullptr;
    writing.file = INVALID_HANDLE_VALUE;
    if (std::fclose(stream) != 0) whole = false;  // a file still marked goes
    bool kept = false;
    bool placed = whole && (writing.place->exists
                                ? replace_target(writing, kept)
                                : move_file(writing.temporary, writing.place->name,
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    // Otherwise the discarder removes the new file, unless it holds the
    // only copy of the new text.
    if (placed || kept) {
        writing.temporary.clear();
        interrupted_temporary = nullptr;
    }
    ReleaseSRWLockExclusive(&placing);
    return placed;
}
