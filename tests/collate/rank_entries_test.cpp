// SPDX-License-Identifier: MIT
// The ranking: ordinals that order as the definition's comparison does.
#include "rank_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "entryfile/entryfile.h"
#include "german_order.h"
#include "reading_order.h"
#include "string_tables.h"

namespace {

using table = std::vector<std::string>;

int sign(int value) {
    return (value > 0) - (value < 0);
}

int compare_bytes(const char* first, const char* second) {
    int order = std::strcmp(first, second);
    return (order > 0) - (order < 0);
}

// The comparison of the definition that each ranking must agree with.
line_comparison definition_of(rank_by by) {
    switch (by) {
        case rank_by::plain:
            return compare_lines;
        case rank_by::utf8:
            return compare_utf8_lines;
        case rank_by::reading:
            return compare_reading_first_level;
        case rank_by::raw_bytes:
            break;
    }
    return compare_bytes;
}

// Every pair of entries: their ordinals compare as the lines do, and the
// ordinals run from 0 without gaps.
void expect_ranked(const table& lines, rank_by by) {
    entry_table entries = make_entry_table(lines);
    std::vector<int> ordinals = rank_entries(entries.entries, by);
    line_comparison compare = definition_of(by);
    ASSERT_EQ(ordinals.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            ASSERT_EQ(sign(ordinals[i] - ordinals[j]), compare(lines[i].c_str(), lines[j].c_str()))
                << "«" << lines[i] << "» and «" << lines[j] << "»";
        }
    }
    std::vector<int> sorted = ordinals;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (std::size_t k = 0; k < sorted.size(); ++k) ASSERT_EQ(sorted[k], static_cast<int>(k));
}

// Random lines, about half of them behind a prefix that they share.
table prefixed_table(std::mt19937& random, const std::vector<std::string>& pieces, std::size_t size,
                     std::size_t longest) {
    const std::string prefix(static_cast<std::size_t>(random() % 70), 'P');
    return random_table(random, pieces, size, longest, prefix);
}

TEST(RankEntries, OrdinalsOrderAsTheComparison) {
    const std::vector<std::string> pieces = {"a",  "\"a",  "\\\"a", "ae", "e", "\"",   "\"s",
                                             "ss", "s",    "{",     "}@", " ", "A",    "\x80",
                                             "!",  "\"\"", "-",     "b",  "",  "\xff", "#"};
    std::mt19937 random(20261218);
    for (int round = 0; round < 400; ++round) {
        table lines = prefixed_table(random, pieces, 60, 1 + random() % 40);
        expect_ranked(lines, rank_by::plain);
    }
}

TEST(RankEntries, Utf8OrdinalsOrderAsTheComparison) {
    const std::vector<std::string> pieces = {
        "u",    "ü",        "ue",           "u\xcc\x88", "U\xcc\x88", "Ue", "ß",  "ss",
        "\"",   "\xcc\x88", "-\xcc\x88",    "é",         "e",         "æ",  "ae", "\xe0\x83\xa4",
        "\xc3", " ",        "\xe2\x80\x93", "{"};
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
        table lines = prefixed_table(random, pieces, 60, 1 + random() % 40);
        expect_ranked(lines, rank_by::utf8);
    }
}

// Where a weighing stops and goes on: at the border of each level's 32
// weights, inside the look-ahead of a double quote, and behind a long text
// that the members share, passed over without weighing.
TEST(RankEntries, WeighingGoesOnWhereItStopped) {
    table lines;
    for (std::size_t length : {30, 31, 32, 33, 38, 39, 40, 41, 63, 64, 65, 95, 96, 200}) {
        const std::string shared(length, 'p');
        for (const char* ending : {"P\"\"a", "P\"#", "P\"", "P\"s", "P\"\"", "P\"-a", "P\"{}b", "",
                                   "a", "\"", "\x80", "-", "P\"\"\""}) {
            lines.push_back(shared + ending);
            lines.push_back(shared.substr(0, length / 2) + "{}" + shared.substr(length / 2) +
                            ending);
        }
    }
    expect_ranked(lines, rank_by::plain);

    table forms;
    for (std::size_t length : {30, 31, 32, 33, 64, 65}) {
        const std::string shared(length, 'p');
        for (const char* ending :
             {"ß", "ßa", "ssb", "æ", "aex", "u\xcc\x88", "ue", "\xcc\x88", "x\xcc\x88", "\"ß",
              "\"\xcc\x88"
              "a"}) {
            forms.push_back(shared + ending);
            forms.push_back(shared.substr(1) + "ß" + ending);
            forms.push_back(shared.substr(1) + "u" + ending);
        }
    }
    expect_ranked(forms, rank_by::utf8);
}

// Shapes that tie far beyond the first weights and part one by one: each
// line a prefix of the next, and lines of one letter with another at a
// different place.
TEST(RankEntries, LinesThatPartOneByOne) {
    table nested;
    std::string line;
    for (int i = 0; i < 40; ++i)
        nested.push_back(line += "abcdefghij{}\"aklmnopq\"s" + std::to_string(i));
    expect_ranked(nested, rank_by::plain);
    expect_ranked(nested, rank_by::utf8);
    expect_ranked(nested, rank_by::reading);

    table marked;
    for (std::size_t i = 0; i < 40; ++i) {
        std::string text(40 * 40, 'a');
        text[33 * i] = 'b';
        marked.push_back(text);
    }
    expect_ranked(marked, rank_by::plain);
}

// Lines that are each the beginning of a longer one, parted in one pass by
// where they end: cut anywhere in one text, before a byte from 128 up (which
// weighs below a line's end by bytes), inside an umlaut's notation, behind
// markup that weighs nothing or a double quote; some cut at the same place,
// or with markup put behind, most with markup put in, so that the lines
// hold the text's weights at other places, and a few that part from the
// text on the way.
TEST(RankEntries, BeginningsOfOneText) {
    const std::vector<std::string> pieces = {
        "a",    "b", "Die ", "\\\"u", "\"u", "\"s",  "\"",       "{}",           "\\em ", "\x80",
        "\xff", "ü", "ß",    "~",     "-",   "1848", "\xcc\x88", "\xe2\x80\x93", "Д",     "@"};
    std::mt19937 random(4040);
    for (int round = 0; round < 30; ++round) {
        std::string text;
        for (std::size_t length = 40 + random() % 1200; text.size() < length;)
            text += pieces[random() % pieces.size()];
        table lines = {text};
        for (int i = 0; i < 40; ++i) {
            std::string line = text.substr(0, random() % (text.size() + 1));
            const unsigned pick = random() % 8;
            if (pick == 0) line += "{}";
            if (pick == 1) line += pieces[random() % pieces.size()];
            if (pick == 2) line = lines[random() % lines.size()];
            if (pick >= 3) line.insert(random() % (line.size() + 1), pick == 3 ? "{}" : " - ~");
            lines.push_back(line);
        }
        // Shortest first, and shuffled: the walks' first lead ends early or
        // late.
        std::sort(lines.begin(), lines.end(),
                  [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        for (int order = 0; order < 2; ++order) {
            for (rank_by by : {rank_by::plain, rank_by::utf8, rank_by::raw_bytes, rank_by::reading})
                expect_ranked(lines, by);
            std::shuffle(lines.begin(), lines.end(), random);
        }
    }
    // A line that ends where a level of heads left the longer one behind a
    // double quote, whose mark weighs as e there; by itself a byte from 128
    // up would weigh below the end.  The third line, with much left where it
    // parts, stops the walk before that level.
    const std::string shared(40, 'p');
    const std::string quoted = shared + std::string(31, 'q');
    const std::string stops = shared + std::string(20, 'x');
    expect_ranked({quoted + "\"\x80zzzz", quoted + "\x80", stops}, rank_by::plain);
    expect_ranked({quoted + "\x80", quoted + "\"\x80zzzz", stops}, rank_by::plain);
    // Under -u, a line that ends where the longer goes on with a double
    // quote before a combining diaeresis, which the bytes alone do not weigh.
    const table diaeresis = {shared, shared + "\"\xcc\x88\"\x9fs"};
    expect_ranked(diaeresis, rank_by::utf8);
    expect_ranked({diaeresis[1], diaeresis[0]}, rank_by::utf8);
}

// Lines that weigh alike far but differ in their markup every few bytes,
// so that walking them gathers their weighted bytes in chunks: parting at
// and around a chunk's border, at their ends, and beyond the stretch of the
// first line whose weighted bytes are gathered once for the others; and runs
// of one weightless byte, passed eight at a time, before a double quote, a
// letter or the end.
TEST(RankEntries, MarkupBetweenTheWeightedBytes) {
    std::mt19937 random(32);
    const std::string marks = " -~{}'^`@\\";
    auto marked = [&](const std::string& text) {
        std::string line;
        for (char c : text) {
            line += c;
            if (random() % 3 != 0) line += marks[random() % marks.size()];
        }
        return line;
    };
    for (std::size_t length : {std::size_t{3000}, std::size_t{150000}}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>('a' + (i * 7 + i / 5) % 26);
        table lines = {marked(text), marked(text + "b")};
        for (std::size_t at :
             {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{1000},
              length / 2, length - 70, length - 2, length - 1}) {
            std::string other = text;
            other[at] = other[at] == 'z' ? 'a' : static_cast<char>(other[at] + 1);
            lines.push_back(marked(other));
        }
        for (int copy = 0; copy < 3; ++copy) lines.push_back(marked(text));
        lines.push_back(marked(text.substr(0, length - 1)));
        expect_ranked(lines, rank_by::plain);
        expect_ranked(lines, rank_by::utf8);
    }

    table runs;
    for (std::size_t count : {1, 7, 8, 9, 15, 16, 17, 40}) {
        for (char mark : {'{', '}', ' ', '-'}) {
            const std::string run(count, mark);
            for (const char* ending : {"\"a", "a", "\"", "", "\"s", "b"}) {
                runs.push_back(run + ending);
                runs.push_back("a" + run + ending);
                runs.push_back("\"" + run + ending);
            }
        }
    }
    expect_ranked(runs, rank_by::plain);
    expect_ranked(runs, rank_by::utf8);
}

// One text with each umlaut in one of its notations at random, «\"u»,
// «"u», «ue» (for «"s» also «ss»), «\"{u}» and a double quote before markup
// or a sign, and each line cut at a byte of its own: lines that weigh the
// same far beyond their first weights but differ in their bytes every few
// characters, and part at their ends, inside a notation too, or where a
// letter that takes a mark is doubled now and then.
TEST(RankEntries, NotationVariantsOfOneText) {
    const std::vector<std::string> words = {"Die ", "sch",      "ne ", "M",    "ller ", "Stra",
                                            "en ",  "{\\em B}", "r",   "nde ", "x-y ",  "1848 "};
    const std::vector<std::string> marked = {"u", "o", "a", "U", "s", "\"", "-", "1", "{}"};
    std::mt19937 random(1827);
    for (int round = 0; round < 40; ++round) {
        // The text: words, and between them the letters that take a mark.
        std::vector<std::string> parts;
        std::vector<std::string> marks;
        const std::size_t count = 10 + random() % 60;
        for (std::size_t i = 0; i < count; ++i) {
            parts.push_back(words[random() % words.size()]);
            marks.push_back(marked[random() % marked.size()]);
        }
        table lines;
        for (int i = 0; i < 50; ++i) {
            std::string line;
            for (std::size_t k = 0; k < count; ++k) {
                const std::string& mark = marks[k];
                const bool letter =
                    collation_detail::is_ascii_letter(static_cast<unsigned char>(mark[0]));
                std::vector<std::string> notations = {"\\\"" + mark, "\"" + mark};
                if (letter) notations.push_back(mark + (mark == "s" ? "s" : "e"));
                if (letter) notations.push_back("\\\"{" + mark + "}");
                // Now and then one that weighs otherwise, «uu» or «"uu».
                const std::string& notation = notations[random() % notations.size()];
                line += parts[k] + notation + (letter && random() % 40 == 0 ? mark : "");
            }
            line.resize(line.size() - random() % 12);
            lines.push_back(line);
        }
        expect_ranked(lines, rank_by::plain);
        expect_ranked(lines, rank_by::utf8);
    }
    // Two lines at a time, so that the one walked against the other is the
    // only one: notations that weigh alike and ones that do not, between
    // text that both share, in every state where a walk can stop.
    const std::vector<std::string> pieces = {
        "\"uu", "uu", "ue",   "\"u",  "\\\"u", "uee", "\"ue", "\\\"{u}u", "u\"u", "\"\"u",
        "\"s",  "ss", "\"ss", "s\"s", "\"-u",  "\"1", "1e",   "\"{}u",    "\"",   "e"};
    for (std::size_t length : {40, 100}) {
        const std::string shared(length, 'p');
        for (const char* tail : {"a", "e", "u", "\"a", "-a"}) {
            for (const std::string& first : pieces) {
                for (const std::string& second : pieces) {
                    const table pair = {shared + first + tail + shared,
                                        shared + second + tail + shared};
                    expect_ranked(pair, rank_by::plain);
                    expect_ranked(pair, rank_by::utf8);
                }
            }
        }
    }
}

// Many lines that share a text but for one notation, four with one, four
// with another, so that they are walked together along the notations of
// whichever leads: notations that weigh alike and ones that do not, behind a
// double quote or not, and where a walk's stretch ends at them or in them.
// Under -u also before a combining diaeresis, which weighs by the byte before
// it and so parts «"u» from «ue» there, behind a double quote that a
// combining mark between leaves waiting, and against UTF-8 letters; and
// lines that end with the shared text behind the first notation, so that a
// walk from the place before a combining diaeresis finds the same bytes to
// the end.
TEST(RankEntries, NotationVariantsWalkedTogether) {
    const std::vector<std::string> pieces = {
        "\"uu", "uu", "ue",   "\"u",  "\\\"u", "uee", "\"ue", "\\\"{u}u", "u\"u", "\"\"u",
        "\"s",  "ss", "\"ss", "s\"s", "\"-u",  "\"1", "1e",   "\"{}u",    "\"",   "\"\"ue"};
    const std::vector<std::string> upper = {
        "\"u\xcc\x88",  "ue\xcc\x88",    "\\\"u\xcc\x88", "u\xcc\x88",  "\xc3\xbc",
        "\"\xcc\x81ue", "\"\xcc\x81\"u", "\"\xc3\xa9ue",  "\xcc\x88ue", "ss\xcc\x88",
        "\"s\xcc\x88",  "\"\xcc\x81ss",  "\"\xcc\x81\"s", "\xc3\x9f"};
    auto walk_in_groups = [](const std::vector<std::string>& pieces,
                             const std::vector<std::string>& tails, rank_by by, bool twice) {
        for (std::size_t length : {29, 30, 31, 62, 94, 95}) {
            const std::string shared(length, 'p');
            for (const std::string& tail : tails) {
                for (const std::string& first : pieces) {
                    for (const std::string& second : pieces) {
                        table lines;
                        for (int i = 0; i < 8; ++i) {
                            const std::string& piece = i % 2 == 0 ? first : second;
                            lines.push_back(shared + piece + tail + shared +
                                            (twice ? piece + tail : ""));
                        }
                        expect_ranked(lines, by);
                    }
                }
            }
        }
    };
    walk_in_groups(pieces, {"a", "e", "\"a"}, rank_by::plain, true);
    std::vector<std::string> both = pieces;
    both.insert(both.end(), upper.begin(), upper.end());
    const std::string diaeresis = "\xcc\x88";
    const std::string acute = "\xcc\x81";
    for (bool twice : {true, false})
        walk_in_groups(both, {"a", "\"a", diaeresis + "a", acute + "e"}, rank_by::utf8, twice);
    // Under -u the notations of one letter behind a character that no walk
    // can start afresh behind, a stray byte or one without a form: a line
    // that spells the umlaut decomposed cuts the walks back to inside the
    // lead's notation, where the lines walked further before must stop too.
    const std::vector<std::string> umlauts = {"ue", "u" + diaeresis, "\"u", "\\\"u"};
    for (const std::string& before : {std::string("\x88"), acute, std::string("\xe2\x80\x93")}) {
        for (std::size_t length : {20, 29, 30, 31, 62}) {
            const std::string shared(length, 'p');
            for (std::size_t first = 0; first < umlauts.size(); ++first) {
                table lines;
                for (std::size_t i = 0; i < 8; ++i)
                    lines.push_back(shared + before + umlauts[(first + i) % umlauts.size()] + "a" +
                                    shared);
                expect_ranked(lines, rank_by::utf8);
            }
        }
    }
}

// One text with markup put in after nearly every byte, at other places in
// each line, and a quote or an umlaut now and then, then a double quote and
// what may follow it: the walk over it compares chunks of weighted bytes,
// and goes on behind them.  Under -u also UTF-8 letters, a decomposed umlaut
// and a letter without a form of its own, which markup put in between their
// bytes makes other characters: no chunk may pass them.
TEST(RankEntries, MarkupAtOtherPlacesInEachLine) {
    const std::vector<std::string> markup = {"", " ", "~", "-", "\\ ", "'", "@", "{}"};
    const std::vector<std::string> upper = {"\xC3\xBC", "u\xCC\x88", "\xD0\x96", "\xE2\x80\x93"};
    std::mt19937 random(4800);
    for (int round = 0; round < 60; ++round) {
        const bool utf8 = round % 2 == 1;
        std::string text;
        for (std::size_t length = 40 + random() % 400; text.size() < length;) {
            const unsigned pick = random() % 30;
            text += pick == 0           ? "\"a"
                    : pick == 1         ? "\""
                    : pick == 2 && utf8 ? upper[random() % upper.size()]
                                        : std::string(1, 'a' + random() % 26);
        }
        table lines;
        for (int i = 0; i < 12; ++i) {
            std::string line;
            for (char c : text) {
                line += c;
                if (random() % 5 != 0) line += markup[random() % markup.size()];
            }
            // Behind it a double quote and what may follow one.
            const char* endings[] = {"\"ue", "\"\"u", "\"\\\"u", "\"u", "\"-ue"};
            line += endings[random() % 5] + std::string(50, 'z');
            line.resize(line.size() - random() % 8);
            lines.push_back(line);
        }
        const rank_by by = utf8 ? rank_by::utf8 : rank_by::plain;
        expect_ranked(lines, by);
        for (std::size_t i = 1; i < lines.size(); ++i) expect_ranked({lines[0], lines[i]}, by);
    }
}

// Pieces of lines full of TeX, shorthands, breaks and numbers.
const std::vector<std::string>& reading_pieces() {
    static const std::vector<std::string> pieces = {"a",
                                                    "A",
                                                    "ae",
                                                    "\\\"a",
                                                    "\"a",
                                                    "\"u",
                                                    "\\ss ",
                                                    "\\emph{",
                                                    "}",
                                                    "{",
                                                    " ",
                                                    "-",
                                                    "~",
                                                    "}{",
                                                    "\"-",
                                                    "\"=",
                                                    "\"\"",
                                                    "0",
                                                    "10",
                                                    "007",
                                                    "2",
                                                    "\\,",
                                                    "\\{",
                                                    "!",
                                                    ".",
                                                    "ü",
                                                    "ß",
                                                    "\xc2\xa0",
                                                    "\xe2\x80\x93",
                                                    "Д",
                                                    "\xcc\x88",
                                                    "\"",
                                                    "\\\"{u}",
                                                    "@",
                                                    "\\v S",
                                                    "\"x",
                                                    "\"1",
                                                    "\\c{C}",
                                                    "\\",
                                                    "x",
                                                    "e",
                                                    "von ",
                                                    "'",
                                                    "{}",
                                                    "\\\" ",
                                                    "V"};
    return pieces;
}

// What passing shared text under -d rests on: no element's reading looks
// more than reading_lookahead bytes behind the weighed piece it ends with
// (a break: the one it stands before).
TEST(RankEntries, ReadingElementsLookLittleAhead) {
    const std::vector<std::string>& pieces = reading_pieces();
    std::mt19937 random(5);
    for (const std::string& line : prefixed_table(random, pieces, 2000, 11)) {
        std::size_t position = 0;
        bool weighed = false;
        for (;;) {
            using collation_detail::read_element;
            collation_detail::reading_element element = read_element(line, position, weighed);
            if (element.key_size() == 0) break;
            std::size_t piece_end = element.end;
            if (!element.weighed) piece_end = read_element(line, element.end, true).end;
            ASSERT_LE(element.reach, piece_end + collation_detail::reading_lookahead)
                << "«" << line << "» at " << position;
            weighed |= element.weighed;
            position = element.end;
        }
    }
}

// What reading Greek and Cyrillic in line rests on: every well-formed
// character from U+0380 to U+053F is its own sort form.
TEST(RankEntries, GreekAndCyrillicAreTheirOwnForms) {
    for (unsigned first = collation_detail::greek_and_cyrillic_first;
         first <= collation_detail::greek_and_cyrillic_last; ++first) {
        for (unsigned next = 0x80; next < 0xC0; ++next) {
            const std::string character{static_cast<char>(first), static_cast<char>(next)};
            const collation_detail::character_form form =
                collation_detail::sort_form_at("a" + character, 1);
            ASSERT_EQ(form.length, 2);
            ASSERT_EQ(std::string(form.text, form.size), character) << first << " " << next;
        }
    }
}

// -d's first level, on lines full of TeX, shorthands, breaks and numbers,
// and long texts that the members share; the bytes as they are, too.
// 40 variants of one text of 20 bytes and up to `longest` more, made of
// `pieces`, each with fewer than `most_put` pieces put in at random places.
table variants_of_one_text(std::mt19937& random, const std::vector<std::string>& pieces,
                           std::size_t longest, std::size_t most_put) {
    std::string text;
    const std::size_t length = 20 + random() % longest;
    while (text.size() < length) text += pieces[random() % pieces.size()];
    table lines;
    for (int i = 0; i < 40; ++i) {
        std::string line = text;
        for (std::size_t put = random() % most_put; put > 0; --put)
            line.insert(random() % (line.size() + 1), pieces[random() % pieces.size()]);
        lines.push_back(line);
    }
    return lines;
}

TEST(RankEntries, ReadingOrdinalsOrderAsTheFirstLevel) {
    const std::vector<std::string>& pieces = reading_pieces();
    std::mt19937 random(22);
    for (int round = 0; round < 300; ++round) {
        table lines = prefixed_table(random, pieces, 50, 1 + random() % 30);
        expect_ranked(lines, rank_by::reading);
        expect_ranked(lines, rank_by::raw_bytes);
    }
    // Variants of one long text, each with a few pieces put in at other
    // places: they agree far, and part around bytes that differ in markup,
    // backslashes that pair off otherwise, or a break.
    for (int round = 0; round < 200; ++round)
        expect_ranked(variants_of_one_text(random, pieces, 200, 4), rank_by::reading);
    // Long first fields of lower-case words, passed over eight bytes at a
    // time, that end at any place in a capital, a field break, a letter
    // after an apostrophe, a sign or the end of the line.
    const std::vector<std::string> lower = {"a", "z", "de ", " ", "  ", "von der "};
    const std::vector<std::string> ends = {"Zorn", "}{Zorn",     "",      "d'Alembert", "-Berg",
                                           " 1",   " \\\"Arger", "}}{{x", "~y"};
    for (int round = 0; round < 50; ++round) {
        table lines;
        for (int i = 0; i < 40; ++i) {
            std::string line = random() % 2 ? "{{" : "";
            for (std::size_t length = random() % 40; line.size() < length;)
                line += lower[random() % lower.size()];
            lines.push_back(line + ends[random() % ends.size()] + " Abel");
        }
        expect_ranked(lines, rank_by::reading);
    }
    // Keys that agree beyond the first heads, up to where the same bytes
    // follow but for the byte before, on which a combining diaeresis depends.
    table diaeresis;
    for (const char* before : {"\"u", "ue", "u", "\\\"u", "\"U", "\\\"{u}"})
        diaeresis.push_back(std::string(40, 'P') + before + "\xcc\x88" + std::string(100, 'b'));
    expect_ranked(diaeresis, rank_by::reading);
}

// One long text with its umlauts and sharp s written in a notation chosen
// at random at each place, and at a few places a word that reads otherwise
// (one s, an umlaut written without its e): the keys agree far while the
// bytes differ every few characters, and part at any of those places.
TEST(RankEntries, ReadingNotationsAllAlong) {
    const std::vector<std::string> umlauts = {"\\\"u",   "\"u",      "ue", "\\\"{u}",
                                              "{\\\"u}", "\xc3\xbc", "Ue", "\"U"};
    const std::vector<std::string> sharp = {"\"s", "\\ss{}", "ss", "\\ss ", "\xc3\x9f", "\"z"};
    const std::vector<std::string> otherwise = {"s", "\\\"s", "u", "\\\"{}u", "u\\\"", "\"x"};
    std::mt19937 random(41);
    for (int round = 0; round < 20; ++round) {
        table lines;
        for (int i = 0; i < 40; ++i) {
            std::string line = "{{M" + umlauts[random() % 3] + "ller}{Hans}}{";
            for (int word = 0; word < 60; ++word) {
                const bool other = random() % 100 == 0;
                const std::vector<std::string>& notations = word % 2 ? sharp : umlauts;
                line += word % 2 ? "Stra" : "gr";
                line += other ? otherwise[random() % otherwise.size()]
                              : notations[random() % notations.size()];
                line += word % 7 == 3 ? "e~" : word % 5 == 1 ? "e-" : "e ";
            }
            lines.push_back(line + "}{" + std::to_string(random() % 3) + "}");
        }
        expect_ranked(lines, rank_by::reading);
    }
}

// Variants of one long text without ASCII letters: what they share is
// passed behind signs, digits and characters from 128 up, which end pieces
// of their own unless a backslash or a double quote's shorthand takes them
// in.
TEST(RankEntries, ReadingPassesSharedTextWithoutLetters) {
    std::vector<std::string> pieces = {"&",    "\\&",     "\\}",   "\"\\{",           "\"{.", "\\5",
                                       "55",   "\xff",    "\x80",  "\xe2\x82",        "\"|",  "\"<",
                                       "\\\\", "\"\\\\.", "\\\"=", "\xf0\x9f\x98\x80"};
    for (const std::string& piece : reading_pieces())
        if (std::none_of(piece.begin(), piece.end(), [](char c) {
                return collation_detail::is_ascii_letter(static_cast<unsigned char>(c));
            }))
            pieces.push_back(piece);
    std::mt19937 random(31);
    for (int round = 0; round < 300; ++round)
        expect_ranked(variants_of_one_text(random, pieces, 300, 3), rank_by::reading);
}

// Every printable byte as a piece, with breaks, shorthands, numbers and rows
// of dots between them: the signs among them are read for the heads without
// the whole reading of an element, the other bytes are not, and a byte that
// reads as markup or otherwise read as a sign would weigh them apart.
TEST(RankEntries, ReadingSignsAmongEveryPrintableByte) {
    std::vector<std::string> pieces = {" ", "...", "\"a", "\\\"u", "\"-", "10", "x", "{}"};
    for (char c = '!'; c <= '~'; ++c) pieces.emplace_back(1, c);
    std::mt19937 random(127);
    for (int round = 0; round < 100; ++round) {
        expect_ranked(prefixed_table(random, pieces, 60, 1 + random() % 40), rank_by::reading);
        expect_ranked(variants_of_one_text(random, pieces, 100, 4), rank_by::reading);
    }
}

// Lines that share a long stretch up to a byte from 128 up and markup or a
// sign behind it, and part there or just behind: the bytes before where they
// part end in no letter, though the block of eight that holds them would
// show one where the byte from 128 up carried into the next.
TEST(RankEntries, ReadingPartsBehindBytesFromUp) {
    const std::string shared = std::string(65, 'q') + "que\x10" + std::string(65, 'q');
    for (const char* upper : {"\xc3", "\xff", "\xe2\x82", "\xcf"}) {
        for (const char* after : {"@", "&", ".", "\x10"}) {
            table lines;
            for (const char* tail : {"\xff\xff\xff\xff\xc3\xbc"
                                     "a",
                                     "\xc3\xbc\xbc", "b", ""})
                lines.push_back(shared + upper + after + tail);
            lines.push_back(shared + upper + "x\"");
            expect_ranked(lines, rank_by::reading);
        }
    }
}

}  // namespace
