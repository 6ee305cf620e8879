// SPDX-License-Identifier: MIT
// Internal to collate: the generated table of the letters that TeX's text
// accents make of ASCII letters, sorted by mark and letter.
#ifndef KALMUNEX_COLLATE_TEX_ACCENTS_H
#define KALMUNEX_COLLATE_TEX_ACCENTS_H

#include <cstddef>

namespace collation_detail {

struct tex_accent {
    char32_t mark;        // the combining mark
    char accent;          // the accent's name: \" \' ... as the character, \v \c ... as the letter
    char letter;          // the ASCII letter under it
    const char* spelled;  // the letter it makes, in UTF-8
};

extern const tex_accent tex_accents[];
extern const std::size_t tex_accent_count;

}  // namespace collation_detail

#endif
