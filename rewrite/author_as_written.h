// SPDX-License-Identifier: MIT
// Internal to rewrite: where an entry's author groups end, and whether -d's
// spelling leaves the author as the comparison sees it.
#ifndef KALMUNEX_REWRITE_AUTHOR_AS_WRITTEN_H
#define KALMUNEX_REWRITE_AUTHOR_AS_WRITTEN_H

#include <cstddef>
#include <string_view>

struct author_reach {
    std::size_t end;  // of the author groups, as find_author_end finds it
    bool as_written;  // spelled as read, it keeps the characters that count
};

// Where the entry's author groups end, and whether spell_as_read spells the
// text through them, the author groups' braces kept, with the characters
// that the author comparison keeps, as written and in their places.  So it
// does where the text holds no double quote, tab or byte from 128 up, no
// backslash but before a blank, a hyphen or an at sign (spelled as nothing
// that counts), and no brace that opens a group deeper than the author
// groups (one letter or none in such a group loses its braces): it is left
// as it is but for its blanks and the neutral characters, none of which
// counts.  Two such authors are the same as read where they are the same
// as written.
author_reach find_author_as_written(std::string_view entry);

#endif
