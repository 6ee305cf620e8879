// SPDX-License-Identifier: MIT
// Built into kalmunex.exe only by the test's own build (the windows-faults
// preset): stand-ins for the Win32 calls that put the output in place, which
// fail as KALMUNEX_WINDOWS_FAULTS asks.  Each of its words is CALL:ERROR or
// CALL:ERROR:COUNT (COUNT calls in a row, * for every one), CALL one of
//   replace  ReplaceFileW: 1176 and 1177 leave the files as Windows
//            documents for them (1177: the old file under the backup name),
//            any other error (1175, 32, ...) changes nothing; 5 is a file
//            being deleted;
//   move     MoveFileExW of any file but a backup that ReplaceFileW made;
//   restore  MoveFileExW of such a backup;
//   delete   DeleteFileW;
//   create   CreateFileW making a new file (CREATE_NEW), as in a folder that
//            takes no new file with 5.
// The calls that the words do not name go to the system.
#ifndef KALMUNEX_TESTS_WINDOWS_FAULTS_H
#define KALMUNEX_TESTS_WINDOWS_FAULTS_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

BOOL faulty_replace_file(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                         LPVOID exclude, LPVOID reserved);
BOOL faulty_move_file(LPCWSTR from, LPCWSTR to, DWORD flags);
BOOL faulty_delete_file(LPCWSTR name);
HANDLE faulty_create_file(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE model);

#define ReplaceFileW faulty_replace_file
#define MoveFileExW faulty_move_file
#define DeleteFileW faulty_delete_file
#define CreateFileW faulty_create_file

#endif
