// SPDX-License-Identifier: MIT
#include "collate/collate.h"
#include "german_order.h"
#include "reading_order.h"
#include "string_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// The rank of a byte as the groups of German order give it.
int rank_by_groups(int byte) {
    if (byte <= 47) return byte;
    if (byte >= 58 && byte <= 64) return byte - 10;
    if (byte >= 91 && byte <= 96) return byte - 36;
    if (byte >= 123 && byte <= 126) return byte - 62;
    if (byte >= 'a' && byte <= 'z') return 65 + 2 * (byte - 'a');
    if (byte >= 'A' && byte <= 'Z') return 66 + 2 * (byte - 'A');
    if (byte >= '0' && byte <= '9') return byte + 69;
    if (byte == 127) return 127;
    return byte - 256;
}

TEST(CollationRank, EveryByteRanksByItsGroup) {
    std::set<int> ranks;
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(collation_rank(static_cast<unsigned char>(byte)), rank_by_groups(byte))
            << "byte " << byte;
        ranks.insert(collation_rank(static_cast<unsigned char>(byte)));
    }
    EXPECT_EQ(ranks.size(), 256u) << "two bytes share a rank";
}

// A character weighs nothing when putting it into a line, or making a line of
// it, changes no comparison; the ten of the markup are the only ones.
TEST(IsWeightless, ExactlyTheCharactersThatChangeNoComparison) {
    int weightless = 0;
    for (int byte = 1; byte < 256; ++byte) {
        const std::string character(1, static_cast<char>(byte));
        bool changes_nothing = compare_lines(("x" + character + "y").c_str(), "xy") == 0 &&
                               compare_lines(character.c_str(), "") == 0;
        EXPECT_EQ(is_weightless(static_cast<unsigned char>(byte)) > 0, changes_nothing)
            << "byte " << byte;
        weightless += changes_nothing;
    }
    EXPECT_EQ(weightless, 10);
    EXPECT_LT(is_weightless('\0'), 0);
}

struct line_pair {
    std::string first;
    std::string second;
    int expected;  // compare_lines(first, second)
};

// Each pair is also checked the other way round, and through the program's
// sort, which must leave both orders of the pair as the plain quicksort does.
const std::vector<line_pair> line_pairs = {
    // The rank order of single characters.
    {"a", "A", -1},
    {"A", "b", -1},
    {"z", "Z", -1},
    {"Z", "0", -1},
    {"1", "z", 1},
    {"9", "\x7f", -1},
    {"!", "a", -1},
    {".", "a", -1},
    {"[", "a", -1},
    {"[", "Z", -1},
    // The end of a line ranks 0, bytes 128 to 255 below it.
    {"ab", "abc", -1},
    {"ab", "ab!", -1},
    {"", "!", -1},
    {"abc\x80", "abc", -1},
    {"\xff", "", -1},
    {"\x80", "\xff", -1},
    // Weightless characters weigh nothing wherever they stand.
    {"ab", "a b", 0},
    {"ab", "a-b", 0},
    {"ab", "{a}b", 0},
    {"O'Brien", "OBrien", 0},
    {"\\'ecole", "ecole", 0},
    {"\\~n", "n", 0},
    {" '-@\\^`{}~", "", 0},
    // Umlaut notation.
    {"M\\\"uller", "M\"uller", 0},
    {"M\"uller", "Mueller", 0},
    {"Mueller", "Muller", -1},
    {"\\\"Arger", "Aerger", 0},
    {"Aerger", "AErger", -1},
    {"\\\"Ubel", "Ubel", 1},
    {"\\\"Ubel", "Ufer", -1},
    {"Ma\"s", "Mass", 0},
    {"Ma\\ss{}", "Mass", 0},
    {"Stra\"se", "Strasse", 0},
    {"Stra\"se", "Strase", 1},
    {"\\\"S", "Se", 0},
    {"\\\"S", "SS", -1},
    {"\"{a}", "ae", 0},
    {"\"1", "1e", 0},
    {"Haupt\"-bahn", "Hauptbeahn", 0},
    // A double quote as the last weighted character weighs as the line's end,
    // and the end then as e.
    {"x\"", "x", 1},
    {"x\"", "x!", -1},
    {"x\"", "x\x80", 1},
    // A double quote after a double quote weighs as e, and so does what
    // follows it: «""» and «""a» weigh the same; a low byte behind the «a»
    // puts the longer line first.
    {"\"\"", "\"\"a", 0},
    {"\"\"a\x80", "\"\"", -1},
    // A hidden key sorts where it stands.
    {"{Adam}@Zorn", "AdamZorn", 0},
    {"{Adam}@Zorn", "Adams", 1},
    {"same line", "same line", 0},
    {"", "", 0},
};

TEST(CompareLines, GermanOrderOfPairs) {
    for (const line_pair& pair : line_pairs) {
        const char* a = pair.first.c_str();
        const char* b = pair.second.c_str();
        EXPECT_EQ(compare_lines(a, b), pair.expected)
            << "«" << pair.first << "» «" << pair.second << "»";
        EXPECT_EQ(compare_lines(b, a), -pair.expected)
            << "«" << pair.second << "» «" << pair.first << "»";
        for (std::vector<std::string> entries :
             {std::vector<std::string>{pair.first, pair.second}, {pair.second, pair.first}}) {
            std::vector<std::string> plain = entries;
            sort_entries(plain, 0, 1, compare_lines);
            sort_entries_in_german_order(entries);
            EXPECT_EQ(entries, plain) << "sorting «" << pair.first << "» «" << pair.second << "»";
        }
    }
}

TEST(CompareLines, ReadsNothingBehindTheLinesEnds) {
    // Characters behind the NUL would change the result if they were read.
    const char first[] = {'a', 'b', '\0', 'z'};
    const char second[] = {'a', 'b', '\0', 'a'};
    EXPECT_EQ(compare_lines(first, second), 0);
    const char quote_last[] = {'a', '"', '\0', 'z'};
    const char quote_plain[] = {'a', '"', '\0', 'a'};
    EXPECT_EQ(compare_lines(quote_last, quote_plain), 0);
}

// The fast reading of the elements most text is made of reads what the
// general reading reads from the same place, or declines.
TEST(ReadCommonElement, ReadsAsTheGeneralReadingOrDeclines) {
    using namespace collation_detail;
    struct read_case {
        std::string line;
        std::size_t position;
        bool weighed_before;
        bool common;
    };
    const read_case cases[] = {
        {"Tr\\\"aume", 0, false, true},                                 // a letter
        {"Tr\\\"aume", 1, true, true},  {"Tr\\\"aume", 2, true, true},  // \"a: a, e
        {"Tr\"aume", 2, true, true},                                    // "a
        {"Stra\\\"sen", 4, true, true},                                 // \"s: s alone
        {"\"s", 0, false, true},                                        // ss
        {"\"x", 0, false, false},  // x and e, read the general way
        {" a", 0, true, true},     // a word break
        {" a", 0, false, true},    // the letter, no break before the first
        {"{a", 0, true, true},          {"-\"a", 0, true, true},
        {"a ", 1, true, false},  // a blank at the end
        {"a{", 1, true, false},         {"a \"", 1, true, false},
        {"a\\\"", 1, true, false},      {"\"", 0, false, false},
        {"12", 0, false, false},  // a number
        {"\xC3\xA4x", 0, false, true},  {"\xD0\x96x", 0, true, true},
        {" \xD0\x96", 0, true, true},   {"\xC2\xA0x", 0, true, false},  // a no-break space
        {"ab", 2, true, false},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.line + " at " + std::to_string(c.position));
        common_element common{};
        const bool read = read_common_element(c.line, c.position, c.weighed_before, common);
        EXPECT_EQ(read, c.common);
        if (!read) continue;
        const reading_element every = read_element(c.line, c.position, c.weighed_before);
        EXPECT_FALSE(every.is_number);
        EXPECT_EQ(every.field_breaks, 0u);
        EXPECT_EQ(common.weighed, every.weighed);
        ASSERT_EQ(common.size, every.size);
        EXPECT_TRUE(std::equal(common.codes, common.codes + common.size, every.codes));
        EXPECT_EQ(common.end, every.end);
        EXPECT_EQ(common.reach, every.reach);
    }
}

}  // namespace
