// SPDX-License-Identifier: MIT
// The order of -d, written plainly from its rules: a line is cut into
// pieces as TeX reads it, a name prefix is passed over, the pieces between
// characters make breaks, and the elements compare class by class.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "collate/collate.h"
#include "german_order.h"

namespace {

enum class kind {
    blank,
    open,
    close,
    apostrophe,
    nothing,
    field_break,
    word_break,
    sign,
    number,
    letter,
    upper
};

struct item {
    kind what;
    int value = 0;         // a sign's rank, a letter (lower case), a byte
    std::string digits;    // a number's, without leading zeros
    bool capital = false;  // a letter written as a capital
};

bool letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

item letter_item(char c) {
    return {kind::letter, c >= 'a' ? c : c - 'A' + 'a', {}, c < 'a'};
}

item sign_item(char c) {
    // DEL ranks after the digits: after every other sign.
    return {kind::sign, c == 127 ? 1000 : collation_rank(static_cast<unsigned char>(c)), {}};
}

void add_letters(std::vector<item>& items, std::string_view letters) {
    for (char c : letters) items.push_back(letter_item(c));
}

// The bytes of the UTF-8 character at `at`: a well-formed sequence (no
// overlong form, no surrogate, nothing above U+10FFFF), or the one byte.
std::string code_point_bytes(const std::string& line, std::size_t at, std::size_t& length) {
    auto byte = [&](std::size_t k) {
        return at + k < line.size() ? static_cast<unsigned char>(line[at + k]) : 0;
    };
    unsigned char lead = byte(0);
    std::size_t size = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 1;
    bool well_formed = size > 1;
    for (std::size_t k = 1; k < size; ++k) well_formed &= (byte(k) & 0xC0) == 0x80;
    if (well_formed && size >= 3) {
        unsigned char second = byte(1);
        if (lead == 0xE0 && second < 0xA0) well_formed = false;
        if (lead == 0xED && second > 0x9F) well_formed = false;
        if (lead == 0xF0 && second < 0x90) well_formed = false;
        if (lead == 0xF4 && second > 0x8F) well_formed = false;
    }
    length = well_formed ? size : 1;
    return line.substr(at, length);
}

// The pieces of a line, in order.
std::vector<item> pieces_of(const std::string& line) {
    std::vector<item> items;
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return k < line.size() ? line[k] : '\0'; };
    while (i < line.size()) {
        char c = line[i];
        if (letter(c)) {
            items.push_back(letter_item(c));
            ++i;
        } else if (digit(c)) {
            std::size_t end = i;
            while (digit(at(end))) ++end;
            std::string digits = line.substr(i, end - i);
            digits.erase(0, digits.find_first_not_of('0') == std::string::npos
                                ? digits.size()
                                : digits.find_first_not_of('0'));
            items.push_back({kind::number, 0, digits});
            i = end;
        } else if (c == ' ' || c == '-' || c == '~') {
            items.push_back({kind::blank, 0, {}});
            ++i;
        } else if (c == '{') {
            items.push_back({kind::open, 0, {}});
            ++i;
        } else if (c == '}') {
            items.push_back({kind::close, 0, {}});
            ++i;
        } else if (c == '\\') {
            char n = at(i + 1);
            if (letter(n)) {
                std::size_t end = i + 1;
                while (letter(at(end))) ++end;
                std::string name = line.substr(i + 1, end - i - 1);
                while (at(end) == ' ') ++end;
                i = end;
                const char* words[][2] = {{"ss", "ss"}, {"SS", "SS"}, {"ae", "ae"}, {"AE", "AE"},
                                          {"oe", "oe"}, {"OE", "OE"}, {"o", "o"},   {"O", "O"},
                                          {"aa", "a"},  {"AA", "A"},  {"l", "l"},   {"L", "L"},
                                          {"i", "i"},   {"j", "j"}};
                bool known = false;
                for (auto& word : words) {
                    if (name == word[0]) {
                        add_letters(items, word[1]);
                        known = true;
                    }
                }
                if (!known) items.push_back({kind::nothing, 0, {}});
            } else if (n == '"') {
                std::size_t k = i + 2;
                while (at(k) == '{' || at(k) == ' ') ++k;
                if (letter(at(k))) {
                    items.push_back(letter_item(at(k)));
                    if (std::strchr("aouAOU", at(k)) != nullptr) items.push_back(letter_item('e'));
                    i = k + 1;
                } else {
                    items.push_back({kind::nothing, 0, {}});
                    i += 2;
                }
            } else if (n == ' ' || n == ',') {
                items.push_back({kind::blank, 0, {}});
                i += 2;
            } else if (n != '\0' && std::strchr("{}&%$#_", n) != nullptr) {
                items.push_back(sign_item(n));
                i += 2;
            } else if (n == '\0' || static_cast<unsigned char>(n) >= 0x80) {
                items.push_back({kind::nothing, 0, {}});
                i += 1;
            } else {
                items.push_back({kind::nothing, 0, {}});
                i += 2;
            }
        } else if (c == '"') {
            char n = at(i + 1);
            if (n != '\0' && std::strchr("aouAOU", n) != nullptr) {
                items.push_back(letter_item(n));
                items.push_back(letter_item('e'));
                i += 2;
            } else if (n == 's' || n == 'z' || n == 'S' || n == 'Z') {
                add_letters(items, n == 's' || n == 'z' ? "ss" : "SS");
                i += 2;
            } else if (n != '\0' && std::strchr("eiEIcflmnprtCFLMNPRT", n) != nullptr) {
                items.push_back(letter_item(n));
                i += 2;
            } else if (n == '=' || n == '~') {
                items.push_back({kind::blank, 0, {}});
                i += 2;
            } else if (n != '\0' && std::strchr("-\"|`'<>", n) != nullptr) {
                items.push_back({kind::nothing, 0, {}});
                i += 2;
            } else {
                // As without -d: the marked character and an e.
                std::size_t k = i + 1;
                while (at(k) != '\0' && is_weightless(static_cast<unsigned char>(at(k))) > 0) ++k;
                char x = at(k);
                if (x == '\0' || static_cast<unsigned char>(x) >= 0x80) {
                    items.push_back({kind::nothing, 0, {}});
                    i += 1;
                    continue;
                }
                if (letter(x)) {
                    items.push_back(letter_item(x));
                } else if (digit(x)) {
                    items.push_back({kind::number, 0, x == '0' ? "" : std::string(1, x)});
                } else {
                    items.push_back(sign_item(x));
                }
                items.push_back(letter_item('e'));
                i = k + 1;
            }
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            std::size_t length = 0;
            std::string bytes = code_point_bytes(line, i, length);
            // The spaces and dashes of -d; everything else as -u weighs it.
            const char* spaces[] = {"\u00a0", "\u2000", "\u2001", "\u2002", "\u2003",
                                    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
                                    "\u2009", "\u200a", "\u202f", "\u2010", "\u2011",
                                    "\u2012", "\u2013", "\u2014", "\u2015"};
            bool space = false;
            for (const char* s : spaces) space |= bytes == s;
            if (space) {
                items.push_back({kind::blank, 0, {}});
                i += length;
                continue;
            }
            // The -u form of this one character; a combining diaeresis is an
            // e after a o u A O U.
            std::string alone = utf8_sort_form(bytes);
            if (bytes == "\xcc\x88" && i > 0 && std::strchr("aouAOU", line[i - 1]) != nullptr &&
                line[i - 1] != '\0')
                alone.assign(1, 'e');
            if (bytes == "\u2019") {
                items.push_back({kind::apostrophe, 0, {}});
                i += length;
                continue;
            }
            if (alone.empty()) items.push_back({kind::nothing, 0, {}});
            for (char f : alone) {
                if (static_cast<unsigned char>(f) >= 0x80) {
                    items.push_back({kind::upper, static_cast<unsigned char>(f), {}});
                } else {
                    items.push_back(letter_item(f));
                }
            }
            i += length;
        } else if (c == '\'') {
            items.push_back({kind::apostrophe, 0, {}});
            ++i;
        } else if (is_weightless(static_cast<unsigned char>(c)) > 0) {
            items.push_back({kind::nothing, 0, {}});
            ++i;
        } else {
            items.push_back(sign_item(c));
            ++i;
        }
    }
    return items;
}

bool weighed(const item& piece) {
    return piece.what == kind::sign || piece.what == kind::number || piece.what == kind::letter ||
           piece.what == kind::upper;
}

// How many pieces a name prefix takes at the start of the line: the words
// of the first field that begin with a lower-case letter, up to one that
// begins with a capital, and the pieces before them.  A run of markup that
// holds a blank or an apostrophe ends a word, one with a field break the
// field.  None when no such word follows them in the field.
std::size_t prefix_length(const std::vector<item>& pieces) {
    std::size_t i = 0;
    while (i < pieces.size() && !weighed(pieces[i])) ++i;
    std::size_t prefix = 0;
    for (;;) {
        // A word begins at i.
        if (i == pieces.size() || pieces[i].what != kind::letter) return 0;
        if (pieces[i].capital) return prefix;
        bool word_ends = false;
        bool field_ends = false;
        while (!word_ends) {
            ++i;
            std::size_t run = i;
            bool closed = false;
            for (; i < pieces.size() && !weighed(pieces[i]); ++i) {
                kind what = pieces[i].what;
                if (what == kind::blank || what == kind::apostrophe) word_ends = true;
                if (what == kind::open && closed) field_ends = true;
                if (what == kind::open || what == kind::close) closed = what == kind::close;
            }
            if (i == pieces.size() || field_ends) return 0;
            if (word_ends) prefix = run;
        }
    }
}

// The elements: the weighed pieces, with the runs between them as breaks.
// The first level reads a line behind its name prefix.
std::vector<item> elements_of(const std::string& line) {
    std::vector<item> pieces = pieces_of(line);
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<long>(prefix_length(pieces)));
    std::vector<item> elements;
    std::vector<item> run;
    for (const item& piece : pieces) {
        if (!weighed(piece)) {
            run.push_back(piece);
            continue;
        }
        if (!elements.empty() && !run.empty()) {
            // A field break for each { that follows a }: an empty field
            // weighs as a break of its own.
            int fields = 0;
            bool word = false;
            bool closed = false;
            for (const item& r : run) {
                if (r.what == kind::open && closed) ++fields;
                if (r.what == kind::open || r.what == kind::close) closed = r.what == kind::close;
                if (r.what == kind::blank) word = true;
            }
            if (fields > 0) {
                elements.insert(elements.end(), fields, {kind::field_break, 0, {}});
            } else if (word) {
                elements.push_back({kind::word_break, 0, {}});
            }
        }
        run.clear();
        elements.push_back(piece);
    }
    return elements;
}

int compare_elements(const item& a, const item& b) {
    if (a.what != b.what) return a.what < b.what ? -1 : 1;
    if (a.what == kind::number) {
        if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size() ? -1 : 1;
        int order = a.digits.compare(b.digits);
        return (order > 0) - (order < 0);
    }
    return (a.value > b.value) - (a.value < b.value);
}

}  // namespace

int compare_reading_first_level(const char* first, const char* second) {
    std::vector<item> a = elements_of(first);
    std::vector<item> b = elements_of(second);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int order = compare_elements(a[i], b[i]);
        if (order != 0) return order;
    }
    return (a.size() > b.size()) - (a.size() < b.size());
}

int compare_reading_lines(const char* first, const char* second) {
    int order = compare_reading_first_level(first, second);
    if (order == 0) order = compare_utf8_lines(first, second);
    if (order == 0) order = std::strcmp(first, second);  // unsigned, a shorter one first
    return (order > 0) - (order < 0);
}
