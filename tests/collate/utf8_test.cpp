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

// Lines where the form's weights could go wrong when they are weighed as
// it is read: a letter of two characters, or a double quote and the
// character after it, across a limit or across eight bytes; sequences that
// are not well-formed, or cut by the line's end; characters that weigh
// nothing; a combining diaeresis, whose form depends on the byte before it.
table lines_to_weigh() {
    // clang-format off
    const std::vector<std::string> endings = {
        "ä", "ßa", "Æx", "ü ü ü ü ü ü", "Дом", "\xdf\xbf", "\xc2\x80", "\xe1\xba\x9e",
        // double quotes
        "\"ä", "\"ß", "\"\"ü", "ä\"", "\"", "\"\xc2\xa0ä", "\"\xcc\x88" "a", "\"\xc3",
        "\"\xe1\xba\x9e", "\"Дом", "{\\\"a}-\"s", "\xc2\xad\"",
        // combining diaeresis
        "u\xcc\x88", "\"u\xcc\x88", "x\xcc\x88" "e", "\xcc\x88", "ü\xcc\x88",
        // not well-formed, cut, four bytes, weightless
        "\xc3", "\xc3(", "\xc3\xc3\xbc", "\xbc\xc3\xbc", "\xe0\x83\xa4", "\xed\xa0\x80",
        "\xf4\x90\x80\x80", "a\xe2\x82", "\xf0\x9f\x98\x80s", "\xe2\x80\x93" "b"};
    // clang-format on
    table lines;
    for (std::size_t length = 0; length <= 34; ++length) {
        for (const std::string& ending : endings) {
            const std::string start(length, 'p');
            lines.push_back(start + ending);
            lines.push_back(start + ending + ending + "tail");
            lines.push_back(ending + start + ending);
        }
    }
    const std::vector<std::string> pieces = {
        "ü", "u", "\xcc\x88", "\"", "s", "ß",  "\xc3",     "\xbc",         "{",  " ",
        "é", "a", "\xc2\xa0", "Ø",  "Ж", "ae", "\xe2\x82", "\xe2\x80\x93", "--", "12"};
    std::mt19937 random(32);
    for (std::string& line : random_table(random, pieces, 3000, 30)) lines.push_back(line);
    return lines;
}

// The weights of the line's sort form written out, to its end.
std::vector<unsigned char> weights_of_form(const std::string& line) {
    const std::string form = utf8_sort_form(line);
    const std::size_t limit = form.size() + 2;  // one for the end, one for a double quote's e
    std::vector<unsigned char> weights(limit + collation_detail::weights_room_behind);
    std::size_t count = collation_detail::write_weights(form, weights.data(), limit);
    EXPECT_LE(count, limit);
    weights.resize(count);
    return weights;
}

// The first weights of a line's sort form weighed as it is read, as many as
// `limit`, are those of the form written out, and as many when the form
// ends before.
TEST(Utf8Weights, FirstWeightsAsTheFormWrittenOut) {
    for (const std::string& line : lines_to_weigh()) {
        const std::vector<unsigned char> expected = weights_of_form(line);
        for (std::size_t limit : {1, 2, 7, 8, 9, 16, 31, 32, 33}) {
            std::vector<unsigned char> weights(limit + collation_detail::weights_room_behind);
            std::size_t count = collation_detail::write_utf8_weights(line, weights.data(), limit);
            ASSERT_EQ(count <= limit, expected.size() <= limit) << "«" << line << "», " << limit;
            if (count <= limit) {
                ASSERT_EQ(count, expected.size()) << "«" << line << "»";
            }
            weights.resize(std::min(count, limit));
            ASSERT_TRUE(std::equal(weights.begin(), weights.end(), expected.begin()))
                << "«" << line << "», " << limit << " weights";
        }
    }
}

// Weighed in chunks, each from where the one before stopped, the weights are
// those of the form written out, and the weighing says that the line has
// ended in the chunk that holds its end.
TEST(Utf8Weights, InChunksFromWhereEachStopped) {
    for (const std::string& line : lines_to_weigh()) {
        // With the end's zero weight, which comes behind the e that the end
        // weighs as after a double quote.
        std::vector<unsigned char> expected = weights_of_form(line);
        if (expected.back() != collation_detail::zero_weight_byte)
            expected.push_back(collation_detail::zero_weight_byte);
        for (std::size_t chunk : {1, 2, 3, 5, 8, 9, 32}) {
            std::vector<unsigned char> weights;
            collation_detail::weighing_cursor cursor;
            bool ended = false;
            while (!ended && weights.size() < expected.size() + chunk) {
                std::vector<unsigned char> part(chunk);
                ended = collation_detail::write_weights_from(line, line_weighing::utf8, cursor,
                                                             part.data(), chunk);
                weights.insert(weights.end(), part.begin(), part.end());
            }
            ASSERT_TRUE(ended) << "«" << line << "», chunks of " << chunk;
            ASSERT_EQ(weights.size(), (expected.size() + chunk - 1) / chunk * chunk)
                << "«" << line << "», chunks of " << chunk;
            std::vector<unsigned char> padded = expected;
            padded.resize(weights.size(), collation_detail::zero_weight_byte);
            ASSERT_EQ(weights, padded) << "«" << line << "», chunks of " << chunk;
        }
    }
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
