// Internal to cli: the named output.  It is touched only by a run that
// succeeds: a regular file is replaced whole, by renaming a complete new file
// over it, so that a reader sees the old file or the new one, never a part,
// and a failed or interrupted run leaves it as it was.
#ifndef KALMUNEX_CLI_OUTPUT_FILE_H
#define KALMUNEX_CLI_OUTPUT_FILE_H

#include <cstdio>
#include <optional>
#include <string>

// Whether `input_name` and `output_name` name one existing file, by device
// and inode; found without opening either, so that a pipe does not wait.
bool names_are_one_file(const std::string& input_name, const std::string& output_name);

// Whether the input, opened as `input_stream`, and the output may be one
// file: the same device and inode, or an output whose status cannot be had
// for another reason than that it does not exist.
bool may_be_one_file(std::FILE* input_stream, const std::string& output_name);

// Whether the output can be written, found without changing it: an existing
// output that is no folder and may be opened for writing, or a missing one in
// a folder that lets a file be created.
bool can_write_output(const std::string& name);

// An output being written through `stream`.  When `replaces` is set, the
// stream is a new file that takes the place of `target` when it is closed;
// otherwise it is the output itself (a device, a pipe, a file with several
// names, or one in a folder that takes no new file), written in place.
struct output_file {
    std::FILE* stream = nullptr;
    std::string target;
    bool replaces = false;
    // The new file's name while it has one; empty for an unnamed new file,
    // which gets the name only once it is whole.
    std::string temporary;
    std::string link_name;  // the name it then gets before it is renamed
};

// Opens the output for writing; nothing when it cannot be opened.  May throw
// std::bad_alloc, before any file is made.
std::optional<output_file> open_output_file(const std::string& name);

// Flushes and closes the output and, when it replaces the target, puts it in
// the target's place.  True when the output is whole; otherwise a replaced
// target is as it was and nothing is left behind.
bool close_output_file(output_file& output);

// Closes the output and throws away a new file; the target stays as it was.
void discard_output_file(output_file& output);

#endif
