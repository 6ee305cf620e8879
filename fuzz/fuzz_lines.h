// SPDX-License-Identifier: MIT
// What the fuzz targets make of a fuzzer's input.
#ifndef KALMUNEX_FUZZ_FUZZ_LINES_H
#define KALMUNEX_FUZZ_FUZZ_LINES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input with its runs written out, so that short inputs reach the long
// lines that cross the program's fixed sizes (the 32 weights compared at
// once, the 64 KiB read and write blocks): the byte 1 followed by a count n
// repeats the byte before it n more times, the byte 2 followed by n repeats
// it 256 * n more times.  Anything else, and a 1 or 2 at the very end or at
// the start, is taken as it is.  A run that would make more than `most`
// bytes is dropped: by default 128 KiB, two blocks.
inline std::string expand_runs(const std::uint8_t* data, std::size_t size,
                               std::size_t most = std::size_t{1} << 17) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        bool command = (data[i] == 1 || data[i] == 2) && i + 1 < size && !bytes.empty();
        if (!command) {
            bytes.push_back(static_cast<char>(data[i]));
            continue;
        }
        std::size_t count = data[i + 1] * (data[i] == 1 ? 1u : 256u);
        if (bytes.size() + count > most) count = 0;
        bytes.append(count, bytes.back());
        ++i;
    }
    return bytes;
}

// The input cut into lines at every NUL byte and newline: the entries that
// reading makes hold neither, and the weighing takes both for a line's end.
inline std::vector<std::string> split_into_lines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        char byte = static_cast<char>(data[i]);
        if (byte == '\0' || byte == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(byte);
        }
    }
    return lines;
}

#endif
