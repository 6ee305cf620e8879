// SPDX-License-Identifier: MIT
// Internal to collate: the generated table of the UTF-8 letters that -u
// weighs as ASCII text, sorted by code point.
#ifndef KALMUNEX_COLLATE_UTF8_TRANSLITERATIONS_H
#define KALMUNEX_COLLATE_UTF8_TRANSLITERATIONS_H

#include <cstddef>

namespace collation_detail {

struct utf8_transliteration {
    char32_t code_point;
    char text[3];  // at most two characters; empty: weighs nothing
};

extern const utf8_transliteration utf8_transliterations[];
extern const std::size_t utf8_transliteration_count;

}  // namespace collation_detail

#endif
