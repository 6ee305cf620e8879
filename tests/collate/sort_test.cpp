// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "collate/collate.h"
#include "german_order.h"
#include "quicksort_killer.h"
#include "string_tables.h"

namespace {

using table = std::vector<std::string>;

table sort_plainly(table entries) {
    sort_entries(entries, 0, static_cast<int>(entries.size()) - 1, compare_lines);
    return entries;
}

table sort_fast(table entries) {
    sort_entries_in_german_order(entries);
    return entries;
}

TEST(SortEntries, GermanOrderOfTheEightLines) {
    const table entries = {"Zebra", "apfel", "Apfel", "1900", "\\\"Ubel", "Uebel", "Ufer", "Ubel"};
    const table expected = {"apfel", "Apfel", "Ubel", "\\\"Ubel", "Uebel", "Ufer", "Zebra", "1900"};
    EXPECT_EQ(sort_plainly(entries), expected);
    EXPECT_EQ(sort_fast(entries), expected);
}

// The order left among entries that weigh the same is part of the output.
TEST(SortEntries, OrderOfEqualEntries) {
    const table three = {"ab", "a b", "a-b"};
    EXPECT_EQ(sort_plainly(three), (table{"a b", "ab", "a-b"}));
    EXPECT_EQ(sort_fast(three), (table{"a b", "ab", "a-b"}));

    const table five = {"ab", "a b", "a-b", "{a}b", "a~b"};
    const table expected = {"a-b", "ab", "{a}b", "a b", "a~b"};
    EXPECT_EQ(sort_plainly(five), expected);
    EXPECT_EQ(sort_fast(five), expected);
}

int comparisons = 0;

int count_and_compare(const char* first, const char* second) {
    ++comparisons;
    return compare_lines(first, second);
}

TEST(SortEntries, ComparesOncePerSlotOfEachPartition) {
    struct counting_case {
        table entries;
        int expected;
    };
    const std::vector<counting_case> cases = {
        {{}, 0},
        {{"x"}, 0},
        // Equal entries stay right of the pivot: partitions of 3 and 2 slots.
        {{"a", "a", "a"}, 2 + 1},
        // Distinct: one partition of 3 slots, then two single slots.
        {{"c", "b", "a"}, 2},
    };
    for (const counting_case& test : cases) {
        table entries = test.entries;
        comparisons = 0;
        sort_entries(entries, 0, static_cast<int>(entries.size()) - 1, count_and_compare);
        EXPECT_EQ(comparisons, test.expected) << test.entries.size() << " entries";
    }
}

TEST(SortEntries, EmptyAndSingleTablesStay) {
    EXPECT_EQ(sort_plainly({}), table{});
    EXPECT_EQ(sort_fast({}), table{});
    EXPECT_EQ(sort_plainly({"x"}), table{"x"});
    EXPECT_EQ(sort_fast({"x"}), table{"x"});
}

TEST(SortEntries, SortsOnlyTheGivenRange) {
    table entries = {"c", "b", "a", "0"};
    sort_entries(entries, 1, 2, compare_lines);
    EXPECT_EQ(entries, (table{"c", "a", "b", "0"}));
}

// Random tables full of lines that weigh the same or nearly the same: the
// fast sort must leave every one in exactly the plain sort's order.
TEST(SortEntries, FastSortKeepsThePlainSortsPermutation) {
    const std::vector<std::string> pieces = {"a",  "\"a",  "\\\"a", "ae", "e", "\"",  "\"s",
                                             "ss", "s",    "{",     "}@", " ", "A",   "\x80",
                                             "!",  "\"\"", "-",     "b",  "",  "\xff"};
    std::mt19937 random(20261218);
    for (int round = 0; round < 2000; ++round) {
        std::size_t size = random() % 301;
        std::size_t piece_count = 1 + random() % 5;  // few pieces: many equal lines
        table entries = random_table(random, pieces, size, piece_count);
        // Tag each line invisibly (weightless blanks) so that a changed
        // permutation of equal lines shows.
        for (std::size_t i = 0; i < size; ++i) entries[i] += std::string(i % 7, ' ');
        ASSERT_EQ(sort_fast(entries), sort_plainly(entries)) << "round " << round;
    }
}

// The fast sort compares the first 32 weights of each entry at once and the
// rest only on a tie: entries whose weights end just before, at and just
// after that border, with a double quote whose zero weight falls inside it,
// and weightless characters that shift the weights against the characters.
TEST(SortEntries, EntriesAtTheBorderOfTheFirstWeights) {
    table entries;
    for (std::size_t length : {30, 31, 32, 33, 34}) {
        const std::string as(length, 'a');
        for (const char* ending : {"", "\"", "\"\"", "a", "\x80", "!", "\"s", "\"a"}) {
            entries.push_back(as + ending);
            entries.push_back("{" + as + "}" + ending);
            entries.push_back(as.substr(0, 10) + " - ~" + as.substr(10) + ending);
        }
    }
    std::mt19937 random(15);
    for (int round = 0; round < 200; ++round) {
        std::shuffle(entries.begin(), entries.end(), random);
        table tagged = entries;
        for (std::size_t i = 0; i < tagged.size(); ++i)
            tagged[i] += std::string(static_cast<std::size_t>(i % 5), '@');
        ASSERT_EQ(sort_fast(tagged), sort_plainly(tagged)) << "round " << round;
    }
}

TEST(SortEntries, LongLinesThatWeighTheSame) {
    // Beyond the first weights, ties are decided by all of them.
    const std::string tail(100, 'x');
    table entries;
    for (int i = 0; i < 500; ++i) {
        std::string variant = i % 3 == 0 ? "M\\\"uller" : i % 3 == 1 ? "M\"uller" : "Mueller";
        entries.push_back(variant + tail + std::string(i % 4, '-') + (i % 5 == 0 ? "a" : ""));
    }
    table sorted = sort_fast(entries);
    EXPECT_EQ(sorted, sort_plainly(entries));
    EXPECT_EQ(sorted.back().back(), 'a');
}

TEST(SortEntries, ManyEqualEntries) {
    // 3000 lines that weigh the same, written in several ways.
    const std::vector<std::string> ways = {"M\\\"uller", "M\"uller", "Mueller", "M{\\\"u}ller",
                                           "Mue-ller"};
    table entries;
    for (int i = 0; i < 3000; ++i)
        entries.push_back(ways[(i * 7) % ways.size()] + std::string(i % 3, '~'));
    EXPECT_EQ(sort_fast(entries), sort_plainly(entries));
}

// Lines in the arrangement that makes each partition of the quicksort put
// one line in place.
TEST(SortEntries, TheQuicksortsWorstArrangement) {
    for (bool greatest : {false, true}) {
        table lines;
        for (int ordinal : quicksort_killer(1000, greatest))
            lines.push_back("Eintrag " + std::to_string(100000 + ordinal));
        EXPECT_EQ(sort_fast(lines), sort_plainly(lines)) << greatest;
    }
}

// Entries read from a mapped input have a newline behind them, not a NUL:
// the weighing reads it as the line's end, also where a double quote at the
// end looks ahead for the character it marks.
TEST(SortEntries, LinesThatANewlineEnds) {
    const table lines = {"a\"",   "a",          "\"",       "a\\\"", "ae",         "M\"u",
                         "M\"",   "\xc3\xbc\"", "\xc3\xbc", "x\"~",  "x\"{}",      "x",
                         "a\"\"", "",           "ss",       "\"s",   "u\xcc\x88\""};
    for (line_weighing weighing :
         {line_weighing::plain, line_weighing::utf8, line_weighing::reading}) {
        std::string file;
        for (const std::string& line : lines) file += line + "\n";
        std::vector<std::span<char>> entries;
        for (std::size_t at = 0; at < file.size(); at = file.find('\n', at) + 1)
            entries.emplace_back(file.data() + at, file.find('\n', at) - at);
        sort_entries_in_german_order(entries, weighing);
        table sorted;
        for (std::span<char> entry : entries) sorted.emplace_back(entry.data(), entry.size());
        table expected = lines;
        sort_entries_in_german_order(expected, weighing);
        EXPECT_EQ(sorted, expected) << static_cast<int>(weighing);
    }
}

table sort_by_reading(table entries) {
    sort_entries_in_german_order(entries, line_weighing::reading);
    return entries;
}

// -d: each table is in order, and the sort leaves it so from every order of
// its lines.
TEST(SortByReading, TheOrderAGermanReaderExpects) {
    const std::vector<table> orders = {
        // Names field by field: a surname before a longer one that begins
        // with it; a field break before a word break; case only after all.
        {"{{Mai}{Karl}}", "{{Maier}{Hans}}"},
        {"{{Meier}{Zacharias}}", "{{Meierhofer}{Anna}}"},
        {"{{M\\\"uller}{Wilhelm}}", "{{M\\\"uller-L\\\"udenscheidt}{Otto}}"},
        {"{{Dahl}{Roald}}", "{{de Gaulle}{Charles}}"},
        {"Mai, Karl", "Maier, Hans"},
        // A name prefix of lower-case words files the name by the word
        // that follows it, and takes part again after the first level;
        // capitalised prefixes and a field of lower-case words only stay.
        {"{{Goedeke}{Karl}}", "{{Goethe}{Johann}}", "{{von Goethe}{Johann}}",
         "{{von Goethe}{Johann Wolfgang}}", "{{Goetz}{Rainald}}", "{{Vogel}{Anna}}"},
        {"{{Vaal}{Jan}}", "{{Waagner}{Eva}}", "{{van der Waals}{Johannes}}", "{{Wagner}{Cosima}}"},
        {"{{Albers}{Josef}}", "{{d'Alembert}{Jean}}", "{{d’Alembert}{Jean}}",
         "{{Alexander}{Peter}}", "{{Dahlmann}{Karl}}"},
        {"{{Dahl}{Roald}}", "{{De Vries}{Hugo}}", "{{Dorn}{Anna}}", "{{Vries}{Anna}}"},
        {"{{Dahl}{Roald}}", "{{de}{Xaver}}", "{{Dorn}{Anna}}"},
        {"Neumann, Alfred", "von Neumann, John", "Newton, Isaac"},
        {"{{Estrada}{Ana}}", "{{de l'Estrange}{Roger}}", "{{Ewald}{Paul}}"},
        {"{{van 't Hoff}{Jacobus}}", "{{Hoffmann}{Ernst}}"},
        {"{{Vogel}{Anna}}", "{Vongoethe}@{{von Goethe}{Johann}}", "{{Voss}{Anna}}"},
        {"{{Meier}{Hans}}", "{{Meier}{von Anna}}"},
        // Long prefixes with markup between their words, which is passed
        // over in blocks: a control space or apostrophe ends a word there,
        // a tie, a weightless @ does not; a first field of lower-case words
        // only still stays whole.
        {"{{Wiese}{Jan}}", "{{von~der@alten\\ und'neuen^ Wiese}{Karl}}", "{{Wiese}{Lea}}"},
        {"{{abc}{Zed}}", "{{abc\\ def@ghi~jkl mno^pqr`stu-vwx}{Zed}}", "{{abd}{Anna}}"},
        {"{{Zorn}{Jan}}", "{{abcdefgh\\ Zorn}{Karl}}", "{{abcdefgh\\ ijklmnop\\ Zorn}{Lea}}",
         "{{Zorn}{Max}}"},
        // An empty field weighs as a field break of its own: nothing before
        // something, whatever the titles.
        {"{{Duden}{}}{Rechtschreibung}", "{{Duden}{Konrad}}{W\\\"orterbuch}"},
        {"{{Duden}{}}{Zwiebelfisch}", "{{Duden}{Konrad}}{Aussprache}"},
        {"{{Duden}{}}{}{B}", "{{Duden}{}}{A}"},
        // Numbers by value.
        {"Band 2", "Band 10", "Band 10a"},
        {"Band 007", "Band 8"},
        // TeX read as TeX.
        {"\\c{C}elik", "Czerny"},
        {"{\\v S}koda", "Sommer"},
        {"Erdmann", "Erd\\H{o}s"},
        {"Zauber", "\\emph{Zebra}", "Zorn"},
        // The diaeresis takes its letter past blanks and braces.
        {"caa", "c\\\" r", "c\\\" {s}", "cz"},
        {"Mud", "M\\\" uller", "Muff"},
        {"Stra\\ss e", "Strasse2"},
        {"Stra\\\"se", "Strasra"},  // \" on a letter that takes no umlaut is the letter
        // Equal at the first level: -u's order, then the bytes.
        {"Hauptbahnhof", "Haupt\"-bahnhof"},
        {"M\"uller", "M\\\"uller", "Mueller", "Müller"},
        {"{{de}{Gaulle}}", "{{De}{Gaulle}}"},
        // babel's ligature break and quotes weigh nothing.
        {"Aufa", "Auf\"|lage", "Auflb"},
        {"Aufa", "Auf\"'lage", "Auflb"},
        {"Aufa", "Auf\"<lage", "Auflb"},
        {"Aufa", "Auf\">lage", "Auflb"},
        // Typographic spaces and dashes are blanks and hyphens: a word break,
        // before any letter.  The zero-width space is no space.
        {"Karl\u00a0May", "Karlsbad"},
        {"Ost\u2013West", "Ostende"},
        {"Karl\u2000May", "Karl\u200aMay", "Karl\u2010May", "Karl\u2015May", "Karl\u202fMay",
         "Karla", "Karl\u200bMay"},
        // What stands before and after the characters is no break.
        {" Abel", "Abel -", "{Abel}", "Abel!"},
        // A hidden key takes part where it stands.
        {"Adams", "{Adam}@Zorn"},
    };
    std::mt19937 random(5007);
    for (const table& expected : orders) {
        table shuffled = expected;
        for (int round = 0; round < 6; ++round) {
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            EXPECT_EQ(sort_by_reading(shuffled), expected) << expected.front();
        }
        for (std::size_t i = 0; i + 1 < expected.size(); ++i)
            EXPECT_LT(compare_reading_lines(expected[i].c_str(), expected[i + 1].c_str()), 0)
                << "the definition: " << expected[i] << " before " << expected[i + 1];
    }
}

// A long name prefix, which the search for the name passes over many bytes
// at a time, with a piece of markup put in at each of its places: with the
// rest of the prefix and a name behind it, with the name right behind it,
// as a first field of its own, and with the line cut behind it, so that the
// piece, the name and the line's end fall at every place of a block.  A
// control sequence there is read as TeX reads it («\ss » takes the blanks).
// The sort agrees with the definition on each.
TEST(SortByReading, MarkupAtEveryPlaceOfALongPrefix) {
    const std::string prefix =
        "von und zu der alten@neuen~guten^alten`zeit'und\\ so weiter-bis dahin und noch "
        "weiter fort von da aus";
    const table pieces = {"\\ ",  "\\",   "\\\\", "\\\\ ", "\\ss ", "\\ss          ",
                          "\\o ", "\\aa", "\\x",  "\\AA ", "\\\"O", "\\\"a",
                          "\\-",  "\\'",  "\\~",  "\\@",   "\\{",   "\\,",
                          "'",    "@",    "^",    "`",     "~",     "-",
                          " ",    "  ",   "{",    "}",     "{}",    "A",
                          "ü",    "\"a",  "1",    "!",     ","};
    for (const std::string& piece : pieces) {
        table lines = {"{{Abel}{Karl}}", "{{Mann}{Karl}}", "{{Zorn}{Karl}}", "{{von}{Karl}}"};
        for (std::size_t at = 0; at <= prefix.size(); ++at) {
            const std::string marked = "{{" + prefix.substr(0, at) + piece;
            for (const char* name : {" Abel}{Karl}}", " Zorn}{Karl}}", "}{Karl}}"})
                lines.push_back(marked + prefix.substr(at) + name);
            lines.push_back(marked + "Zorn}{Karl}}");
            lines.push_back(marked + " Abel}{Karl}}");
            lines.push_back(marked);
        }
        table expected = lines;
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return compare_reading_lines(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(sort_by_reading(lines), expected) << piece;
    }
}

// Random tables of TeX: the sort leaves them in the definition's order,
// whatever their order was.
TEST(SortByReading, AgreesWithTheDefinition) {
    const std::vector<std::string> pieces = {
        "a",       "A", "ae", "\\\"a", "\"a", "\"", "\\ss ", "}{", " ",   "-", "~",  "1",     "01",
        "\\emph{", "}", "{",  "\"-",   "!",   "ü",  "\\,",   "z",  "de ", "'", "{}", "\\\" ", "Z"};
    std::mt19937 random(2022);
    for (int round = 0; round < 300; ++round) {
        table lines = random_table(random, pieces, random() % 60, 7);
        table expected = lines;
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return compare_reading_lines(a.c_str(), b.c_str()) < 0;
        });
        ASSERT_EQ(sort_by_reading(lines), expected) << "round " << round;
    }
}

}  // namespace
