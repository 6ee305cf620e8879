// SPDX-License-Identifier: MIT
// The files of a run: opening the input, telling whether two names are one
// file, and the named output, behind one interface with an implementation
// for each system (posix.cpp, and windows.cpp for Windows).
//
// The output is touched only by a run that succeeds:
// a new file is written beside it, flushed to the disk and renamed over it,
// so that a reader sees the old file or the new one, never a part, and a
// failed or interrupted run leaves it as it was.  Where a new file cannot
// keep what the old one had (other names, an owner or group, attributes
// that say who may read it, a device or a pipe), the output is written in
// place, under an exclusive lock: it keeps its old text when the disk is
// full, but a reader or an interrupted run may see a part of the new one.
//
// The output is looked at once, before the input is read, and everything
// after works on what was found then: a name swapped for a link during the
// run is replaced as a name, never followed.
#ifndef KALMUNEX_OUTPUT_OUTPUT_H
#define KALMUNEX_OUTPUT_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>

// Opens the input for reading its bytes as they are; nullptr when it cannot
// be opened.
std::FILE* open_input_file(const std::string& name);

// Whether `input_name` and `output_name` name one existing file, found
// without opening either, so that a pipe does not wait.
bool names_are_one_file(const std::string& input_name, const std::string& output_name);

// What was found of the output before the input was read.
struct output_place;
struct output_place_closer {
    void operator()(output_place* place) const;
};
using output_target = std::unique_ptr<output_place, output_place_closer>;

// Why the output is refused before the input is read.
enum class output_refusal {
    same_file,     // it is the input, or may be: its status cannot be had
    not_writable,  // no file can have its name, or this user cannot write it
};

// Looks at the output without changing it: where it is once its symbolic
// links are followed (as the system would follow them for this user), that
// it is not the input, opened as `input_stream`, nor may be (its status
// cannot be had), and that it can be written.  Gives the target, or why it
// is refused.  May throw std::bad_alloc.
std::variant<output_target, output_refusal> look_at_output(const std::string& name,
                                                           std::FILE* input_stream);

// An output being written, which is discarded, the target left as it was,
// unless it is committed.
struct output_writing;
struct output_discarder {
    void operator()(output_writing* writing) const;
};
using output_file = std::unique_ptr<output_writing, output_discarder>;

// Opens the target for writing `size` bytes; nothing when it cannot be
// opened.  A file written in place gets the room for them before its old
// text is overwritten, so that a full disk leaves that text.  May throw
// std::bad_alloc.
output_file open_output_file(output_target& target, std::size_t size);

// Where the entries are written; unbuffered, since they come in blocks.
std::FILE* stream_of(const output_file& output);

// Flushes the output to the disk and, for a new file, puts it in the
// target's place.  True when the output is whole; otherwise a replaced
// target is as it was and nothing is left behind.
bool commit_output_file(output_file output);

#endif
