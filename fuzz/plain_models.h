// The plain models that the fuzz targets and the tests check the program
// against: each rule written the simplest way, character by character.
#ifndef KALMUNEX_FUZZ_PLAIN_MODELS_H
#define KALMUNEX_FUZZ_PLAIN_MODELS_H

#include <string>
#include <string_view>
#include <vector>

// The entries that reading `input` keeps: every line, the last one without a
// line end too, without a CR right before its newline and cut at a NUL, but
// for those that then begin with "\indexentry".
inline std::vector<std::string> kept_lines(std::string_view input) {
    std::vector<std::string> lines;
    while (!input.empty()) {
        std::size_t end = input.find('\n');
        bool has_newline = end != std::string_view::npos;
        std::string line(input.substr(0, end));
        if (has_newline && !line.empty() && line.back() == '\r') line.pop_back();
        line = line.substr(0, line.find('\0'));
        if (!line.starts_with("\\indexentry")) lines.push_back(line);
        input.remove_prefix(has_newline ? end + 1 : input.size());
    }
    return lines;
}

// Hidden keys removed character by character.
inline std::string strip_keys_plainly(const std::string& entry) {
    std::string result;
    std::size_t brace_mark = 0;
    for (std::size_t read = 0; read < entry.size(); ++read) {
        if (entry[read] == '{') {
            brace_mark = result.size();
        } else if (entry[read] == '}' && read + 2 < entry.size() && entry[read + 1] == '@') {
            read += 2;
            result.resize(brace_mark);
        }
        result.push_back(entry[read]);
    }
    return result;
}

#endif
