// Internal to collate: the sort form under -u, the line with its UTF-8
// letters written as ASCII text.
#ifndef KALMUNEX_COLLATE_UTF8_SORT_FORM_H
#define KALMUNEX_COLLATE_UTF8_SORT_FORM_H

#include <cstddef>
#include <string_view>

namespace collation_detail {

// Whether the line has a byte from 128 up: only then can its sort form
// differ from it.
bool has_upper_bytes(std::string_view line);

// Writes the sort form of `line` and a NUL into `form`, which needs room for
// the line and its NUL: the form is never longer.  Returns its length.
std::size_t write_utf8_sort_form(std::string_view line, char* form);

}  // namespace collation_detail

#endif
