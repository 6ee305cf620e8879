// SPDX-License-Identifier: MIT
#include "rewrite/rewrite.h"
#include "plain_models.h"
#include "string_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using table = std::vector<std::string>;

struct key_case {
    std::string entry;
    std::string expected;
};

TEST(StripHiddenKeys, RemovesEveryKey) {
    const std::vector<key_case> cases = {
        {"{Meier}@Maier, Hans", "Maier, Hans"},
        {"abc{KEY}@Rest", "abcRest"},
        {"Text {Key}@ Rest", "Text  Rest"},
        {"{K1}@A {K2}@B", "A B"},
        {"{}@x", "x"},
        // "}@" at the very end is no key end.
        {"{A}@", "{A}@"},
        {"x{Key}@", "x{Key}@"},
        {"{Key}@ ", " "},
        // No '{' before the key end: everything up to the '@' goes.
        {"abc}@x", "x"},
        {"}@x", "x"},
        // Only the most recent '{' counts, across a '}'.
        {"{a{b}c}@x", "{ax"},
        {"{{A}{B}}@x", "{{A}x"},
        {"{a}b}@c", "c"},
        // The character after a key end is copied without the tests.
        {"{A}@{B}@x", "x"},
        {"{A}@z{B}@x", "zx"},
        {"{A}@}@x", "}@x"},
        // A second key end goes back to the same brace mark.
        {"{A}@b}@c", "c"},
        {"{K}@@x", "@x"},
        {"a\\{b}@c", "a\\c"},
        {"{{{Mayer}@Meier}{Hans}}{Buch}", "{{Meier}{Hans}}{Buch}"},
        {"{\xff}@\x80", "\x80"},
        {"", ""},
        {"no key here", "no key here"},
    };
    table entries;
    for (const key_case& test : cases) entries.push_back(test.entry);
    strip_hidden_keys(entries);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(entries[i], cases[i].expected) << "«" << cases[i].entry << "»";
}

TEST(StripHiddenKeys, EntriesOfAnyLength) {
    const std::string before(3000, 'a');
    const std::string key(1500, 'k');
    table entries = {before + "{" + key + "}@" + before, std::string(5000, 'z')};
    strip_hidden_keys(entries);
    EXPECT_EQ(entries, (table{before + before, std::string(5000, 'z')}));
}

// An '@' that ends no key, as in markup, and the key ends behind it: the
// search that passes it looks for the next '}', so key ends right behind it,
// far behind it, at the entry's end and after a '}' that ends no key count
// as the plain walk finds them.
TEST(StripHiddenKeys, KeyEndsBehindAnAtThatEndsNone) {
    const std::string far(100, 'x');
    const table entries = {
        "a@b}@c",
        "a@}@c",
        "@}@c",
        "a@b}@",
        "a@b}x}@c",
        "a@b}}@c",
        "a@}@}@c",
        "{a}@@b}@c",
        "a@" + far + "{k}@c",
        "a@{b}" + far + "}@c",
        "@@@}@@}@@",
        "{x@y}@z@w{k}@v",
        "a@b}\xff}@\x80",
        "a@b}",
        "a@@}@",
        "{@}@}@}@x",
    };
    table stripped = entries;
    strip_hidden_keys(stripped);
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(stripped[i], strip_keys_plainly(entries[i])) << "«" << entries[i] << "»";
}

struct author_case {
    std::string previous;
    std::string entry;
    std::string expected;  // the entry after the replacement
};

TEST(ReplaceRepeatedAuthors, PairsOfEntries) {
    const std::vector<author_case> cases = {
        {"{{Meier}{Hans}}{Buch A}", "{{Meier}{Hans}}{Buch B}", "{\\Ikillname{}}{Buch B}"},
        {"{{Meier}{Hans}}", "{{Meier}{Hans}}{Buch A}", "{\\Ikillname{}}{Buch A}"},
        {"{{Meier}{Hans}}", "{{Meier}{Hans}}", "{\\Ikillname{}}"},
        // Author-neutral characters are passed over on both sides.
        {"{{Meier Schmidt}{Hans}}{B}", "{{Meier-Schmidt}{Hans}}{A}", "{\\Ikillname{}}{A}"},
        {"{{M\"uller}{Hans}}{B}", "{{M\\\"uller}{Hans}}{A}", "{\\Ikillname{}}{A}"},
        // Braces, case and bytes 128 to 255 count.
        {"{{M\\\"uller}{Hans}}{B}", "{{M{\\\"u}ller}{Hans}}{A}", "{{M{\\\"u}ller}{Hans}}{A}"},
        {"{{Meier}{Hans}}{B}", "{{meier}{Hans}}{A}", "{{meier}{Hans}}{A}"},
        {"{{M\xfcller}{Hans}}{B}",
         "{{M\xfc"
         "ller}{Hans}}{A}",
         "{\\Ikillname{}}{A}"},
        {"{{M\xfcller}{Hans}}{B}", "{{M\xdcller}{Hans}}{A}", "{{M\xdcller}{Hans}}{A}"},
        // A group that is only the beginning of the other is another author.
        {"{{Meier}{Hans}}{B}", "{{Meier}{H}}{A}", "{{Meier}{H}}{A}"},
        {"{{Meier}{Hansjoerg}}{B}", "{{Meier}{Hans}}{A}", "{{Meier}{Hans}}{A}"},
        // A third group stays.
        {"{{Meier}{Hans}}{B}", "{{Meier}{Hans}{Dr.}}{A}", "{\\Ikillname{}{Dr.}}{A}"},
        // Neutral characters inside the author groups vanish with them.
        {"{{Meier}{Hans}}{A}", "{{Meier}{Hans}~}{B}", "{\\Ikillname{}~}{B}"},
        {"{{Meier}{Hans}}{A}", "{ {Meier} {Hans} }{B}", "{\\Ikillname{} }{B}"},
        // Text in front of the groups counts.
        {"\\F{{Meier}{Hans}}{B}", "\\E{{Meier}{Hans}}{A}", "\\E{{Meier}{Hans}}{A}"},
        {"\\E{{Meier}{Hans}}{B}", "\\E{{Meier}{Hans}}{A}", "\\E{\\Ikillname{}}{A}"},
        // The replacement begins after the entry's first '{'.
        {"{X}{{Meier}{Hans}}{B}", "{X}{{Meier}{Hans}}{A}", "{\\Ikillname{}}{A}"},
        {"{{Ott}{Hans}}{B}", "{{Ott}{Hans}}{A}", "{\\Ikillname{}}{A}"},
        {"{{}{}}", "{{}{}}", "{\\Ikillname{}}"},
        // No second group end: never rewritten.
        {"{Meier}", "{Meier}", "{Meier}"},
        {"{{Meier}}", "{{Meier}}", "{{Meier}}"},
        {"", "", ""},
        {"{{Meier}{Hans}}", "", ""},
    };
    for (const author_case& test : cases) {
        table entries = {test.previous, test.entry};
        replace_repeated_authors(entries);
        EXPECT_EQ(entries[0], test.previous);
        EXPECT_EQ(entries[1], test.expected)
            << "«" << test.previous << "» then «" << test.entry << "»";
    }
}

TEST(ReplaceRepeatedAuthors, RunsOfTheSameAuthor) {
    table entries = {"{{Meier}{Hans}}{Buch A}", "{{Meier}{Hans}}{Buch B}",
                     "{{Meier}{Hans}}{Buch C}", "{{Meier}{Otto}}{Buch D}",
                     "{{Meier}{Otto}}{Buch E}"};
    replace_repeated_authors(entries);
    EXPECT_EQ(entries, (table{"{{Meier}{Hans}}{Buch A}", "{\\Ikillname{}}{Buch B}",
                              "{\\Ikillname{}}{Buch C}", "{{Meier}{Otto}}{Buch D}",
                              "{\\Ikillname{}}{Buch E}"}));
}

TEST(ReplaceRepeatedAuthors, SmallTablesAndLongEntries) {
    table none;
    replace_repeated_authors(none);
    EXPECT_TRUE(none.empty());
    table one = {"{{Meier}{Hans}}"};
    replace_repeated_authors(one);
    EXPECT_EQ(one, table{"{{Meier}{Hans}}"});

    // Short author groups make an entry longer; the rest stays whole.
    const std::string rest(3000, 'r');
    table long_entries = {"{{}{}}" + rest, "{{}{}}" + rest};
    replace_repeated_authors(long_entries);
    EXPECT_EQ(long_entries[1], "{\\Ikillname{}}" + rest);
}

// Under -d an author is the same however its letters are written; other
// letters, case and the author groups themselves still count.
TEST(ReplaceRepeatedAuthors, AsReadUnderD) {
    const std::vector<author_case> cases = {
        {"{{M\\\"uller}{Wilhelm}}{B}", "{{Müller}{Wilhelm}}{A}", "{\\Ikillname{}}{A}"},
        {"{{Müller}{Wilhelm}}{B}", "{{M\"uller}{Wilhelm}}{A}", "{\\Ikillname{}}{A}"},
        {"{{M{\\\"u}ller}{Wilhelm}}{B}", "{{M\\\"{u}ller}{Wilhelm}}{A}", "{\\Ikillname{}}{A}"},
        {"{{Stra\\ss{}e}{Anna}}{B}", "{{Stra\"se}{Anna}}{A}", "{\\Ikillname{}}{A}"},
        {"{{Straße}{Anna}}{B}", "{{Stra\\ss e}{Anna}}{A}", "{\\Ikillname{}}{A}"},
        {"{{\\v{S}koda}{Emil}}{B}", "{{Škoda}{Emil}}{A}", "{\\Ikillname{}}{A}"},
        {"{{\\AA ngstr\\\"om}{Anders}}{B}", "{{Ångström}{Anders}}{A}", "{\\Ikillname{}}{A}"},
        {"{{Erd\\H{o}s}{Paul}}{B}", "{{Erdős}{Paul}}{A}", "{\\Ikillname{}}{A}"},
        {"{{Meier}{Hans  Otto}}{B}", "{{Meier}{Hans Otto}}{A}", "{\\Ikillname{}}{A}"},
        // Other names stay apart.
        {"{{Müller}{Wilhelm}}{B}", "{{Mueller}{Wilhelm}}{A}", "{{Mueller}{Wilhelm}}{A}"},
        {"{{Muller}{Wilhelm}}{B}", "{{M\"uller}{Wilhelm}}{A}", "{{M\"uller}{Wilhelm}}{A}"},
        {"{{Meier}{Hans}}{B}", "{{meier}{Hans}}{A}", "{{meier}{Hans}}{A}"},
        // The author groups keep their braces: a one-letter given name too.
        {"{{Meier}{H}}{B}", "{{Meier}{H}}{A}", "{\\Ikillname{}}{A}"},
        {"{{Meier}{H}}{B}", "{{Meier}H}{A}", "{{Meier}H}{A}"},
        {"{{Meier}{Hans}}", "{Meier}", "{Meier}"},
        // The neutral characters are left out of the spellings, as without
        // -d; a control blank is a blank.
        {"{{M\\\"ul-ler}{Hans}}{B}", "{{M\"u@l`ler}{Hans}}{A}", "{\\Ikillname{}}{A}"},
        {"{{de\\ Vries}{Jan}}{B}", "{{de  Vries}{Jan}}{A}", "{\\Ikillname{}}{A}"},
        {"{{de\\ Vries}{Jan}}{B}", "{{deVries}{Jan}}{A}", "{\\Ikillname{}}{A}"},
        // Braces of many letters count at any depth; a one-letter group
        // deeper than the author groups is its letter.
        {"{{{{Meier}}}{Hans}}{B}", "{{{{Meier}}}{Hans}}{A}", "{\\Ikillname{}}{A}"},
        {"{{{{Meier}}}{Hans}}{B}", "{{{Meier}}{Hans}}{A}", "{{{Meier}}{Hans}}{A}"},
        {"{{{M}eier}{Hans}}{B}", "{{Meier}{Hans}}{A}", "{\\Ikillname{}}{A}"},
        // The text in front of the groups counts, spelled too.
        {"\\F{{M\\\"uller}{H}}{B}", "\\F{{Müller}{H}}{A}", "\\F{\\Ikillname{}}{A}"},
        {"\\F{{Meier}{H}}{B}", "\\E{{Meier}{H}}{A}", "\\E{{Meier}{H}}{A}"},
        // The same bytes: an accent that takes up the first group leaves the
        // spelling one group, so not even the same bytes repeat an author;
        // an accent that makes no letter is spelled with an empty group,
        // which then is the first.
        {"{\\\"{a}{b}}{c}", "{\\\"{a}{b}}{d}", "{\\\"{a}{b}}{d}"},
        {"{\\\"{M}{H}}{B}", "{\\\"{M}{H}}{A}", "{\\Ikillname{}}{A}"},
    };
    for (const author_case& test : cases) {
        table entries = {test.previous, test.entry};
        replace_repeated_authors(entries, true);
        EXPECT_EQ(entries[1], test.expected)
            << "«" << test.previous << "» then «" << test.entry << "»";
    }
    // In a run each entry is compared with the one right before it, also
    // behind an entry without author groups.
    table run = {"{{M\"uller}{W}}{A}", "{{Müller}{W}}{B}",     "{X}",
                 "{{Müller}{W}}{C}",   "{{M\\\"uller}{W}}{D}", "{{Mueller}{W}}{E}",
                 "{{Mueller}{W}}{F}"};
    replace_repeated_authors(run, true);
    EXPECT_EQ(run, (table{"{{M\"uller}{W}}{A}", "{\\Ikillname{}}{B}", "{X}", "{{Müller}{W}}{C}",
                          "{\\Ikillname{}}{D}", "{{Mueller}{W}}{E}", "{\\Ikillname{}}{F}"}));
    // Without -d the notations are other authors, as they always were.
    table entries = {"{{Müller}{Wilhelm}}{B}", "{{M\\\"uller}{Wilhelm}}{A}"};
    replace_repeated_authors(entries);
    EXPECT_EQ(entries[1], "{{M\\\"uller}{Wilhelm}}{A}");
}

// Under -d an author whose spelling leaves its characters as written, but
// for blanks and neutral markup, is compared as written, and any other by its
// spelling.  Each case holds a mark that the spelling reads as written or
// not, put into a long author at every place of two blocks that the walk
// reads at once, with text read alike and text written alike: the
// comparison agrees with spelling both authors every time, a backslash at a
// block's end included.
TEST(ReplaceRepeatedAuthors, AsReadWhereTheSpellingKeepsTheMarkup) {
    struct mark_case {
        std::string mark;
        std::string read_alike;     // spelled as the mark
        std::string written_alike;  // the same characters as the mark, without -d
    };
    const std::vector<mark_case> marks = {
        // Spelled as written: markup that counts for nothing either way.
        {"\\ ", " ", "-"},
        {"\\-", "", "@"},
        {"\\@", "~", "^"},
        {"x\\ \\ y", "x y", "x-y"},
        // Spelled otherwise: the same characters without -d, other ones with
        // it, and the other way round.
        {"\\ss{}", "\xc3\x9f", "ss{}"},
        {"\\'e", "\xc3\xa9", "e"},
        {"\\\"u", "\xc3\xbc", "\"u"},
        {"\"a", "\xc3\xa4", "a"},
        {"{e}", "e", "{e}"},
        {"{}", "", "{}"},
        {"{ef}", "{ef}", "ef"},
        {"\t", " ", "\t"},
        {"\\,", "\\,", ","},
        {"\\\\", "\\\\", "\\"},
        {"\\{e}", "\\{e}", "{e}"},
        {"u\xcc\x88", "\xc3\xbc", "u\xcc\x88"},
        {"\\emph{e}", "\\emph{}e", "emph{e}"},
    };
    std::string name;
    for (int i = 0; i < 200; ++i) name += static_cast<char>('a' + (i * 7 + i / 5) % 26);
    auto author = [&](std::size_t place, const std::string& mark, const std::string& markup) {
        std::string text = name;
        text.insert(place, mark);
        // Neutral markup at other places, each a control blank or not.
        for (std::size_t at = text.size(); at > 8; at -= 9)
            if (at < place || at > place + mark.size()) text.insert(at, markup);
        return "{{" + text + "}{Hans}}";
    };
    for (const mark_case& test : marks) {
        for (std::size_t place = 64; place < 128; ++place) {
            const table run = {author(place, test.read_alike, "~") + "{A}",
                               author(place, test.mark, "\\ ") + "{B}",
                               author(place, test.written_alike, "-") + "{C}",
                               author(place, test.mark, "@") + "{D}",
                               author(place, test.mark, "@") + "{E}",
                               "{{" + name + "}{Hans}}{F}"};
            table entries = run;
            replace_repeated_authors(entries, true);
            table expected = run;
            replace_authors_as_read_plainly(expected);
            EXPECT_EQ(entries, expected) << "«" << test.mark << "» at " << place;
            for (std::size_t i = 1; i < run.size(); ++i) {
                table pair = {run[i - 1], run[i]};
                replace_repeated_authors(pair, true);
                EXPECT_EQ(pair[1], expected[i]) << "«" << test.mark << "» at " << place;
            }
        }
    }
}

// Under -d, runs that go from authors compared as written to authors
// compared as spelled and back, some repeating the bytes before them, some
// without author groups, and braces deep and never closed.
TEST(ReplaceRepeatedAuthors, AsReadRunsAgreeWithTheSpellings) {
    const std::string deep = std::string(3, '{') + "Meier" + std::string(3, '}');
    const std::vector<table> runs = {
        {"{{Me\\ ier}{Hans}}{A}", "{{Me-ier}{Hans}}{B}", "{{M\\\"eier}{Hans}}{C}",
         "{{M\"eier}{Hans}}{D}", "{{M\"eier}{Hans}}{E}", "{{Me@ier}{Hans}}{F}",
         "{{Meier}{Hans}}{G}", "{{Meier}{Hans}}{H}", "{X}", "{{Meier}{Hans}}{I}",
         "{{Me\\ ier}{Ha\\ ns}}{J}"},
        {"{{Stra\\ss e}{Anna}}{A}", "{{Strasse}{Anna}}{B}", "{{Stra-sse}{Anna}}{C}",
         "{{Stra\"se}{Anna}}{D}", "{{Straße}{Anna}}{E}", "{{Stra\\ss{}e}{Anna}}{F}"},
        {"{" + deep + "{Hans}}{A}", "{" + deep + "{Hans}}{B}", "{ " + deep + "{Hans}}{C}",
         "{{Meier}{Hans}}{D}", "{{{Meier}}{Hans}}{E}", "{{Meier}{Hans}", "{{Meier}{Hans}",
         "{{Meier}{Hans}}"},
        {"\\F{{Meier}{H}}{A}", "\\F{{Me\\ ier}{H}}{B}", "F{{Meier}{H}}{C}", "{{Meier}{H}}{D}",
         "\t{{Meier}{H}}{E}", " {{Meier}{H}}{F}"},
        // Entries shorter than a block.
        {"{{\\ss}{A}}",   "{{ss}{A}}",    "{{\\ss}{A}}",  "{{ß}{A}}",     "{{s\\ s}{A}}",
         "{{s-s}{A}}",    "{{s\\-s}{A}}", "{{s\\@s}{A}}", "{{s\\,s}{A}}", "{{s,s}{A}}",
         "{{s\\\\s}{A}}", "{{s\\s}{A}}",  "{{\"u}{A}}",   "{{ü}{A}}",     "{{u}{A}}",
         "{{u\t}{A}}",    "{{u }{A}}",    "{{{u}}{A}}",   "{{u}{A}}",     "{{\\{u}{A}}",
         "{{{u}{A}}"},
    };
    for (const table& run : runs) {
        table entries = run;
        replace_repeated_authors(entries, true);
        table expected = run;
        replace_authors_as_read_plainly(expected);
        EXPECT_EQ(entries, expected);
    }
}

// find_hidden_keys names exactly what strip_hidden_keys removes.
TEST(FindHiddenKeys, AgreesWithStripping) {
    const std::string alphabet = "{}@a!";
    std::uint32_t state = 12345;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        std::size_t length = round % 12;
        for (std::size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            text += alphabet[(state >> 16) % alphabet.size()];
        }
        std::string kept;
        std::size_t from = 0;
        for (auto [begin, end] : find_hidden_keys(text)) {
            ASSERT_LE(from, begin) << text;
            kept += text.substr(from, begin - from);
            from = end;
        }
        kept += text.substr(from);
        table entries = {text};
        strip_hidden_keys(entries);
        ASSERT_EQ(kept, entries[0]) << "«" << text << "»";
    }
}

// The characters that the author comparison passes over, as the manual names
// them; braces, NUL and every other byte count.
TEST(ReplaceRepeatedAuthors, PassesOverTheEightNeutralCharacters) {
    const std::string neutral = " '-@\\^`~";
    for (int byte = 1; byte < 256; ++byte) {
        const std::string character(1, static_cast<char>(byte));
        table entries = {"{{Meier}{Hans}}{B}", "{{Me" + character + "ier}{Hans}}{A}"};
        replace_repeated_authors(entries);
        bool replaced = entries[1] == "{\\Ikillname{}}{A}";
        EXPECT_EQ(replaced, neutral.find(character) != std::string::npos) << "byte " << byte;
    }
}

// Every byte at each place of sixteen in a long author, which the
// comparison reads eight or sixteen bytes at a time, against the plain
// comparison: in an entry compared with one whose kept characters are held,
// and with one in other markup, whose are gathered alongside its own.
TEST(ReplaceRepeatedAuthors, EveryByteInALongAuthor) {
    std::string name;
    for (int i = 0; i < 600; ++i) name += static_cast<char>('a' + (i * 5 + i / 9) % 26);
    auto with_markup = [&](const std::string& mark) {
        std::string text;
        for (std::size_t i = 0; i < name.size(); ++i) text += name[i] + (i % 3 == 0 ? mark : "");
        return "{{" + text + "}{Hans}}";
    };
    const std::string other_markup = with_markup("~");
    const std::string more_markup = with_markup("\\ ");
    for (int byte = 1; byte < 256; ++byte) {
        for (std::size_t place = 0; place < 16; ++place) {
            std::string odd = "{{" + name + "}{Hans}}";
            odd.insert(300 + place, 1, static_cast<char>(byte));
            const table run = {odd + "{A}", other_markup + "{B}", more_markup + "{C}"};
            table entries = run;
            replace_repeated_authors(entries);
            table expected = run;
            replace_authors_plainly(expected);
            EXPECT_EQ(entries, expected) << "byte " << byte << " at " << place;
            table pair = {run[0], run[1]};
            replace_repeated_authors(pair);
            EXPECT_EQ(pair[1], expected[1]) << "byte " << byte << " at " << place;
        }
    }
}

// Runs of entries, compared each with the one before it as the walk and the
// comparison the manual states do it: one author spelled with other markup
// on every line, whose kept characters are gathered once and compared with
// the next entries; the same bytes again after such a run; braces deep and
// long; groups that end on either side of where eight or sixteen bytes end;
// a group that never closes; and an author longer than the comparison keeps
// at hand.
TEST(ReplaceRepeatedAuthors, RunsAgreeWithThePlainComparison) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    const std::string long_name = [&] {
        std::string name;
        for (int i = 0; i < 5000; ++i) name += letters[(i * 7) % 26];
        return name;
    }();
    auto marked = [&](const std::string& name, int seed) {
        const std::string marks[] = {"", " ", "~", "-", "\\ ", "'", "@", "^", "`"};
        std::string text;
        for (std::size_t i = 0; i < name.size(); ++i)
            text += name[i] + marks[(i * 5 + seed * 3 + i / 7) % 9];
        return text;
    };
    const std::string deep = std::string(40, '{') + "Meier" + std::string(40, '}');
    const std::vector<table> runs = {
        // One author in other markup on every line, then the same bytes.
        {"{{" + marked("meierhans", 0) + "}{Hans}}{A}",
         "{{" + marked("meierhans", 1) + "}{Hans}}{B}",
         "{{" + marked("meierhans", 2) + "}{Hans}}{C}",
         "{{" + marked("meierhans", 2) + "}{Hans}}{D}",
         "{{" + marked("meierhans", 3) + "}{Hans}}{E}", "{{meierhans}{Hans}}{F}"},
        // Markup that changes the author within a run: a brace, a letter,
        // a group that ends one character early or late.
        {"{{Me-ier}{Hans}}{A}", "{{Me~ier}{Hans}}{B}", "{{Me ier}{Ha-ns}}{C}",
         "{{Me{}ier}{Hans}}{D}", "{{Me ier}{Hans}}{E}", "{{Meier}{Han}}{F}", "{{Me^ier}{Hans}}{G}",
         "{{Me^ier}{Hanss}}{H}", "{{Me`ier}{Hans}x}{I}"},
        // A held author that the entry before parts from at its last
        // character, and at its first.
        {"{{Me-ier}{Hanss}}{A}", "{{Me^ier}{Hans}}{B}", "{{Me`ier}{Hans}}{C}",
         "x{{Meier}{Hans}}{D}", "{{Me ier}{Hans}}{E}", "{{Me~ier}{Hans}}{F}"},
        // Long authors with markup, within and beyond what is kept at hand.
        {"{{" + marked(long_name, 0) + "}{Hans}}{A}", "{{" + marked(long_name, 1) + "}{Hans}}{B}",
         "{{" + marked(long_name, 2) + "}{Hans}}{C}", "{{" + long_name + "}{Hans}}{D}",
         "{{" + long_name + "x}{Hans}}{E}",
         "{{" + marked(long_name.substr(0, 3000), 4) + "}{O}}{F}",
         "{{" + marked(long_name.substr(0, 3000), 5) + "}{O}}{G}",
         "{{" + long_name.substr(0, 3000) + "}{O}}{H}"},
        // Braces deep, with markup between them, and a group never closed.
        {"{" + deep + "{Hans}}{A}", "{" + deep + "{Hans}}{B}", "{ " + deep + "{Hans}~}{C}",
         "{-" + deep + " {Hans}}{D}", "{" + deep.substr(1) + "{Hans}}{E}", "{" + deep + "{Hans}",
         "{" + deep + "{Hans}", "{" + deep + "{Hans}}"},
        // The second group end at each place within and around eight and
        // sixteen bytes, and entries that stop right behind it.
        {"{{a}{b}}", "{{a}{b}}", "{{abcd}{efg}}", "{{abcd}{efg}}x", "{{ab@cd}{efg}}",
         "{{abcdefg}{hijklm}}", "{{abcdefg}{hijklm}}", "{{abc-defg}{hijklm}}",
         "{{abcdefgh}{ijklm}}{", "{{abcdefgh}{ijklm}}{}", "{{abcdefg}{hijklmn}}",
         "{{abcdefg}{hijklmn}}", "{{abcdefghijklmn}{o}}", "{{abcdefghijklmn}{o}}",
         "{{abcdefghijklmn}{op}}", "{{abcdefghijklmn}{op}}"},
    };
    for (const table& run : runs) {
        table entries = run;
        replace_repeated_authors(entries);
        table expected = run;
        replace_authors_plainly(expected);
        EXPECT_EQ(entries, expected);
        // Each pair alone, where nothing is known of the entry beforehand.
        for (std::size_t i = 1; i < run.size(); ++i) {
            table pair = {run[i - 1], run[i]};
            replace_repeated_authors(pair);
            EXPECT_EQ(pair[1], expected[i]) << "«" << run[i - 1] << "» then «" << run[i] << "»";
        }
    }
}

}  // namespace
