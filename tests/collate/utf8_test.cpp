// SPDX-License-Identifier: MIT
// Weighing under -u: the sort form of UTF-8 lines, and the sort by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "collate/collate.h"
#include "german_order.h"
#include "string_tables.h"
#include "utf8_sort_form.h"
#include "weights.h"

namespace {

using table = std::vector<std::string>;

struct form_case {
    std::string line;
    std::string form;
};

void expect_forms(const std::vector<form_case>& cases) {
    for (const form_case& test : cases)
        EXPECT_EQ(utf8_sort_form(test.line), test.form) << "«" << test.line << "»";
}

TEST(Utf8SortForm, GermanLetters) {
    expect_forms({{"ä", "ae"},
                  {"ö", "oe"},
                  {"ü", "ue"},
                  {"Ä", "Ae"},
                  {"Ö", "Oe"},
                  {"Ü", "Ue"},
                  {"ß", "ss"},
                  {"ẞ", "SS"},
                  {"Müller", "Mueller"},
                  {"Straße", "Strasse"}});
}

TEST(Utf8SortForm, LettersWithoutDecomposition) {
    expect_forms({{"Æ", "AE"}, {"æ", "ae"}, {"Œ", "OE"}, {"œ", "oe"}, {"Ø", "O"}, {"ø", "o"},
                  {"Ð", "D"},  {"ð", "d"},  {"Đ", "D"},  {"đ", "d"},  {"Ħ", "H"}, {"ħ", "h"},
                  {"ı", "i"},  {"Ĳ", "IJ"}, {"ĳ", "ij"}, {"ĸ", "k"},  {"Ŀ", "L"}, {"ŀ", "l"},
                  {"Ł", "L"},  {"ł", "l"},  {"ŉ", "n"},  {"Ŋ", "N"},  {"ŋ", "n"}, {"Þ", "TH"},
                  {"þ", "th"}, {"Ŧ", "T"},  {"ŧ", "t"},  {"ſ", "s"}});
}

// Letters whose canonical decomposition is an ASCII letter and nonspacing
// marks, from Latin-1 to Latin Extended Additional.
TEST(Utf8SortForm, DecomposedLetters) {
    expect_forms({{"é", "e"},
                  {"Å", "A"},
                  {"ç", "c"},
                  {"ñ", "n"},
                  {"ő", "o"},
                  {"ș", "s"},
                  {"ạ", "a"},
                  {"ǎ", "a"},    // Latin Extended-B
                  {"ẽ", "e"},    // Latin Extended Additional
                  {"ệ", "e"},    // two marks
                  {"K", "K"},    // KELVIN SIGN, a letter K by decomposition
                  {"Å", "A"},    // ANGSTROM SIGN
                  {"Ǆ", "Ǆ"},    // a compatibility decomposition does not count
                  {"Ǖ", "U"}});  // U with diaeresis and macron: not an umlaut
}

TEST(Utf8SortForm, MarksAndTypography) {
    expect_forms({// Combining marks weigh nothing, but a diaeresis after a o u A O U.
                  {"e\xcc\x81", "e"},
                  {"u\xcc\x88", "ue"},
                  {"O\xcc\x88l", "Oel"},
                  {"U\xcc\x88", "Ue"},
                  {"a\xcc\x88", "ae"},
                  {"-\xcc\x88", "-"},  // the byte before is no letter
                  {"x\xcc\x88", "x"},
                  {"\xc3\xbc\xcc\x88", "ue"},
                  {"u\xcc\x81\xcc\x88", "u"},
                  // Typographic spaces, hyphens, dashes and quotation marks.
                  {"a\u00a0b", "ab"},
                  {"Schiff\u00adfahrt", "Schifffahrt"},
                  {"\u00abZitat\u00bb", "Zitat"},
                  {"\u201eDeutsch\u201c", "Deutsch"},
                  {"a\u2013b\u2014c", "abc"},
                  {"\u2039\u203a\u202f\u2060\ufeff\u2000\u200f", ""}});
}

// Everything that is no listed letter weighs as its bytes, as without -u.
TEST(Utf8SortForm, OtherBytesStay) {
    expect_forms({{"Дом", "Дом"},
                  {"αβ", "αβ"},
                  {"中文", "中文"},
                  {"5 €", "5 €"},
                  {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
                  // Not well-formed: each byte stays and the scan goes on.
                  {"\xc3", "\xc3"},
                  {"\xc3(", "\xc3("},
                  {"\xc0\xbc", "\xc0\xbc"},                  // overlong
                  {"\xe0\x80\xbc", "\xe0\x80\xbc"},          // overlong
                  {"\xe0\x83\xa4", "\xe0\x83\xa4"},          // ä, overlong
                  {"\xed\xa0\x80", "\xed\xa0\x80"},          // a surrogate
                  {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},  // above U+10FFFF
                  {"a\xe2\x82", "a\xe2\x82"},                // cut at the line's end
                  {"\xbc\xc3\xbc",
                   "\xbc"
                   "ue"},  // a stray continuation byte
                  {"\xc3\xc3\xbc",
                   "\xc3"
                   "ue"},
                  {"plain ASCII {\\\"a}", "plain ASCII {\\\"a}"},
                  {"", ""}});
}

// The first weights of a line's sort form, as many as `limit` and whether
// they are all, weighed as the form is read or from the form written out.
struct first_weights {
    std::vector<unsigned char> weights;
    bool all;

    bool operator==(const first_weights&) const = default;
};

first_weights weighed_as_read(const std::string& line, std::size_t limit) {
    std::vector<unsigned char> weights(limit + collation_detail::weights_room_behind);
    std::size_t count = collation_detail::write_utf8_weights(line, weights.data(), limit);
    weights.resize(std::min(count, limit));
    return {weights, count <= limit};
}

first_weights weighed_from_form(const std::string& line, std::size_t limit) {
    const std::string form = utf8_sort_form(line);
    std::vector<unsigned char> weights(limit + collation_detail::weights_room_behind);
    std::size_t count = collation_detail::write_weights(form, weights.data(), limit);
    weights.resize(std::min(count, limit));
    return {weights, count <= limit};
}

void expect_weighed_as_form(const std::string& line) {
    for (std::size_t limit : {1, 2, 7, 8, 9, 16, 31, 32, 33})
        ASSERT_EQ(weighed_as_read(line, limit), weighed_from_form(line, limit))
            << "«" << line << "», " << limit << " weights";
}

// Where the form's weights could go wrong when they are weighed as it is
// read: a letter of two characters, or a double quote and the character
// after it, across the limit or across eight bytes; sequences that are not
// well-formed, or cut by the line's end; characters that weigh nothing; a
// combining diaeresis, whose form depends on the byte before it.
TEST(Utf8Weights, AsTheFormWrittenOutWeighs) {
    const std::vector<std::string> endings = {"ä",
                                              "ßa",
                                              "Æx",
                                              "\"ä",
                                              "\"ß",
                                              "\"\"ü",
                                              "ä\"",
                                              "\"",
                                              "\"\xc2\xa0ä",
                                              "\"\xcc\x88"
                                              "a",
                                              "u\xcc\x88",
                                              "\"u\xcc\x88",
                                              "x\xcc\x88"
                                              "e",
                                              "\xcc\x88",
                                              "ü\xcc\x88",
                                              "\xc3",
                                              "\xc3(",
                                              "\"\xc3",
                                              "\xc3\xc3\xbc",
                                              "\xbc\xc3\xbc",
                                              "\xe0\x83\xa4",
                                              "\xed\xa0\x80",
                                              "\xf4\x90\x80\x80",
                                              "a\xe2\x82",
                                              "\xf0\x9f\x98\x80s",
                                              "\xe1\xba\x9e",
                                              "\"\xe1\xba\x9e",
                                              "\xe2\x80\x93"
                                              "b",
                                              "Дом",
                                              "\"Дом",
                                              "{\\\"a}-\"s",
                                              "\xc2\xad\"",
                                              "ü ü ü ü ü ü",
                                              "\xdf\xbf",
                                              "\xc2\x80"};
    for (std::size_t length = 0; length <= 34; ++length) {
        for (const std::string& ending : endings) {
            const std::string start(length, 'p');
            expect_weighed_as_form(start + ending);
            expect_weighed_as_form(start + ending + ending + "tail");
            expect_weighed_as_form(ending + start + ending);
        }
    }
    const std::vector<std::string> pieces = {
        "ü", "u", "\xcc\x88", "\"", "s", "ß",  "\xc3",     "\xbc",         "{",  " ",
        "é", "a", "\xc2\xa0", "Ø",  "Ж", "ae", "\xe2\x82", "\xe2\x80\x93", "--", "12"};
    std::mt19937 random(32);
    for (const std::string& line : random_table(random, pieces, 3000, 30))
        expect_weighed_as_form(line);
}

table sort_by_utf8(table entries) {
    sort_entries_in_german_order(entries, line_weighing::utf8);
    return entries;
}

table sort_plainly_by_forms(table entries) {
    sort_entries(entries, 0, static_cast<int>(entries.size()) - 1, compare_utf8_lines);
    return entries;
}

TEST(SortByUtf8, GermanOrder) {
    const std::vector<table> sorted = {
        {"Mädler", "Maier", "Möller", "Müller", "Muller", "Mz"},
        {"Strase", "Straße", "Strast"},
        {"äpfel", "apfel", "Äpfel", "Apfel"},
        {"ça", "cb", "élan"},
        {"ab", "a\u00a0c"},
        {"\xc3", "\xc3(", ""},
        {"Abel", "Öhler"},
        {"Bode", "Böll"},
        {"Weia", "Weiß"},
    };
    for (const table& expected : sorted) {
        table reversed(expected.rbegin(), expected.rend());
        EXPECT_EQ(sort_by_utf8(reversed), expected) << expected.front();
        EXPECT_EQ(sort_plainly_by_forms(reversed), expected) << expected.front();
    }
    // «Müller» weighs as «M\"uller» and «Mueller».
    EXPECT_EQ(compare_utf8_lines("Müller", "M\\\"uller"), 0);
    EXPECT_EQ(compare_utf8_lines("Müller", "Mueller"), 0);
}

// The fast sort under -u leaves exactly the plain quicksort's order on the
// sort forms, for lines full of UTF-8, well-formed or not, that weigh the
// same or nearly.
TEST(SortByUtf8, FastSortKeepsThePlainSortsPermutation) {
    const std::vector<std::string> pieces = {
        "ü", "ue", "u\xcc\x88",        "\\\"u", "u", "\xc3", "\xbc",
        "ß", "ss", "\u00a0",           " ",     "é", "e",    "\xe2\x82",
        "Ø", "O",  "\xf0\x9f\x98\x80", "a",     "\""};
    std::mt19937 random(11);
    for (int round = 0; round < 1000; ++round) {
        table entries = random_table(random, pieces, random() % 120, 5);
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i] += std::string(i % 5, '~');
        ASSERT_EQ(sort_by_utf8(entries), sort_plainly_by_forms(entries)) << "round " << round;
    }
}

}  // namespace
