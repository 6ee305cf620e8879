// Splits a fuzzer's input into lines for the targets.
#ifndef KALMUNEX_FUZZ_FUZZ_LINES_H
#define KALMUNEX_FUZZ_FUZZ_LINES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input cut at every NUL byte, as NUL-terminated lines can hold no NUL.
inline std::vector<std::string> split_at_nul(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            lines.emplace_back();
        } else {
            lines.back().push_back(static_cast<char>(data[i]));
        }
    }
    return lines;
}

#endif
