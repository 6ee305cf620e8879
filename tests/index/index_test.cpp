// SPDX-License-Identifier: MIT
// Ranking index entries for makeindex (-i), and the spelling as read that
// decides which entries are one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collate/collate.h"
#include "entryfile/entryfile.h"
#include "index/index.h"

namespace {

// Checks how index entries are given sort keys that carry their rank, and how notations of one
// name are recognised as one. A shared table of input and expected lines drives two routes that
// must agree: single lines passed through an entry table, and one text whose ranking is written to
// a stream. Malformed lines have to come through unchanged and be reported with their line number
// and kind of fault. The remaining tests call the spelling and initial functions directly, so a
// failure there helps to explain a wrong rank in the table.
struct ranked_lines {
    std::vector<std::string> lines;
    std::vector<faulty_index_entry> faults;
};

// Takes the route through an entry table and reduces the result to what the tests compare. The
// returned lines are strings of their own, so they outlive the local table.
ranked_lines rank(const std::vector<std::string>& lines) {
    entry_table table = make_entry_table(lines);
    std::vector<std::size_t> numbers;
    // Lines are numbered from 1, which is why a fault in the second of three lines is expected
    // under number 2.
    for (std::size_t i = 0; i < lines.size(); ++i) numbers.push_back(i + 1);
    ranked_index ranked = rank_index_entries(table.entries, numbers);
    return {texts_of(ranked.entries), ranked.faults};
}

struct index_case {
    const char* what;
    // Each line has to begin with exactly \indexentry, because the text test cuts off that many
    // characters without looking at them.
    std::vector<std::string> lines;
    // expected[i] belongs to lines[i]: ranking leaves the entries in input order and changes only
    // their keys. Both lists need the same length, since the text test reads them with one index.
    std::vector<std::string> expected;
};

// Built on the first call and kept for the rest of the run, so both tests can iterate over the
// returned reference.
const std::vector<index_case>& ranking_cases() {
    // An expected key is the initial, the rank in seven digits and '@'; entries starting with a
    // number have the digits alone, and signs get '*'. Entries that count as one share a rank and
    // the next takes the following number, without a gap: Mueller 1, Müller 2 three times, Straße
    // 3, Strasse 4. Each depth has one ranking over the whole input, whatever the parent: below
    // Dahl and Abel, the second level gives Ahl 1, Roald 2, Zorn 3.
    static const std::vector<index_case> cases = {
        {"keys in -d order, the initial in lower case",
         {"\\indexentry{Zorn}{1}", "\\indexentry{\\\"Arger}{2}", "\\indexentry{abel}{3}"},
         {"\\indexentry{z0000003@Zorn}{1}", "\\indexentry{a0000002@\\\"Arger}{2}",
          "\\indexentry{a0000001@abel}{3}"}},
        {"numbers and signs get makeindex's groups",
         {"\\indexentry{1984}{1}", "\\indexentry{+Plus}{2}", "\\indexentry{\\emph{}}{3}",
          "\\indexentry{B}{4}"},
         {"\\indexentry{0000003@1984}{1}", "\\indexentry{*0000002@+Plus}{2}",
          "\\indexentry{*0000001@\\emph{}}{3}", "\\indexentry{b0000004@B}{4}"}},
        {"a key before @ decides, the text stays",
         {"\\indexentry{Zebra@Aal}{1}", "\\indexentry{Bach}{2}"},
         {"\\indexentry{z0000002@Aal}{1}", "\\indexentry{b0000001@Bach}{2}"}},
        {"levels are ranked each on its own; encapsulators, ranges and pages stay",
         {"\\indexentry{Dahl!Roald|textbf}{12}", "\\indexentry{Dahl!Ahl|(}{3}",
          "\\indexentry{Dahl!Ahl|)}{5}", "\\indexentry{Abel!Zorn!Mai|see{Dahl}}{7}"},
         {"\\indexentry{d0000002@Dahl!r0000002@Roald|textbf}{12}",
          "\\indexentry{d0000002@Dahl!a0000001@Ahl|(}{3}",
          "\\indexentry{d0000002@Dahl!a0000001@Ahl|)}{5}",
          "\\indexentry{a0000001@Abel!z0000003@Zorn!m0000001@Mai|see{Dahl}}{7}"}},
        {"quoting is makeindex's: the quoted character is read, the text stays as written",
         {"\\indexentry{M\"\"uller}{1}", "\\indexentry{Ja\"!Nein}{2}", "\\indexentry{a\"@b}{3}",
          "\\indexentry{Muller}{4}", "\\indexentry{M\"uller}{5}"},
         {"\\indexentry{m0000003@M\"\"uller}{1}", "\\indexentry{j0000002@Ja\"!Nein}{2}",
          "\\indexentry{a0000001@a\"@b}{3}", "\\indexentry{m0000004@Muller}{4}",
          "\\indexentry{m0000004@Muller}{5}"}},
        {"an escaped quote is TeX's umlaut",
         {"\\indexentry{M\\\"uller}{1}", "\\indexentry{Mueller}{2}", "\\indexentry{M\"\"uller}{3}"},
         {"\\indexentry{m0000001@M\\\"uller}{1}", "\\indexentry{m0000002@Mueller}{2}",
          "\\indexentry{m0000001@M\\\"uller}{3}"}},
        {"one name however written: one rank key and the first text",
         {"\\indexentry{Müller}{1}", "\\indexentry{M\\\"{u}ller}{2}",
          "\\indexentry{M{\\\"u}ller}{3}", "\\indexentry{Mueller}{4}",
          "\\indexentry{Stra\\ss e}{5}", "\\indexentry{Straße}{6}", "\\indexentry{Stra\"\"se}{7}",
          "\\indexentry{Strasse}{8}"},
         {"\\indexentry{m0000002@Müller}{1}", "\\indexentry{m0000002@Müller}{2}",
          "\\indexentry{m0000002@Müller}{3}", "\\indexentry{m0000001@Mueller}{4}",
          "\\indexentry{s0000003@Stra\\ss e}{5}", "\\indexentry{s0000003@Stra\\ss e}{6}",
          "\\indexentry{s0000003@Stra\\ss e}{7}", "\\indexentry{s0000004@Strasse}{8}"}},
        {"a hidden key stays where its removal would change what makeindex reads",
         {"\\indexentry{x\\{K}\"@\"!Y}{1}", "\\indexentry{{K\"}\"@Y}}{2}"},
         {"\\indexentry{x0000002@x\\{K}\"@\"!Y}{1}", "\\indexentry{k0000001@{K\"}\"@Y}}{2}"}},
        {"a hidden key orders and is removed from the text",
         {"\\indexentry{{Meier\"!}\"@Meier}{1}", "\\indexentry{Meierhofer}{2}",
          "\\indexentry{{Adam}\"@Zorn}{3}", "\\indexentry{Adams}{4}"},
         {"\\indexentry{m0000003@Meier}{1}", "\\indexentry{m0000004@Meierhofer}{2}",
          "\\indexentry{a0000002@Zorn}{3}", "\\indexentry{a0000001@Adams}{4}"}},
        {"a key that is one only in case stays another entry, in -d order",
         {"\\indexentry{De Vries}{1}", "\\indexentry{de Vries}{2}", "\\indexentry{Debussy}{3}"},
         // -d passes over the name prefix «de», not the name «De».
         {"\\indexentry{d0000001@De Vries}{1}", "\\indexentry{v0000003@de Vries}{2}",
          "\\indexentry{d0000002@Debussy}{3}"}},
        {"a text that escapes what follows it stays its own entry",
         {"\\indexentry{a\\!b}{1}", "\\indexentry{a\"\\}{2}"},
         {"\\indexentry{a0000001@a\\!b0000001@b}{1}", "\\indexentry{a0000002@a\"\\}{2}"}},
        {"a level met again in another notation, or as written, is the first one's",
         {"\\indexentry{M\\\"{u}ller!Hans}{1}", "\\indexentry{M{\\\"u}ller|textbf}{2}",
          "\\indexentry{M\\\"{u}ller}{3}", "\\indexentry{M{\\\"u}ller!Hans}{4}",
          "\\indexentry{Mueller!Hans}{5}"},
         {"\\indexentry{m0000001@M\\\"{u}ller!h0000001@Hans}{1}",
          "\\indexentry{m0000001@M\\\"{u}ller|textbf}{2}", "\\indexentry{m0000001@M\\\"{u}ller}{3}",
          "\\indexentry{m0000001@M\\\"{u}ller!h0000001@Hans}{4}",
          "\\indexentry{m0000002@Mueller!h0000001@Hans}{5}"}},
        {"one key with other texts: the texts decide, written as they were",
         {"\\indexentry{Meier|textbf}{1}", "\\indexentry{Meier@Meier, Z.}{2}",
          "\\indexentry{Meier@Meier, A.}{3}", "\\indexentry{Meier!Otto}{4}",
          "\\indexentry{{Meier}\"@Meier, B.}{5}", "\\indexentry{Meier@Meier}{6}",
          "\\indexentry{Aal!Meier|(}{7}"},
         {"\\indexentry{m0000002@Meier|textbf}{1}", "\\indexentry{m0000004@Meier, Z.}{2}",
          "\\indexentry{m0000003@Meier, A.}{3}", "\\indexentry{m0000002@Meier!o0000002@Otto}{4}",
          "\\indexentry{m0000005@Meier, B.}{5}", "\\indexentry{m0000002@Meier}{6}",
          "\\indexentry{a0000001@Aal!m0000001@Meier|(}{7}"}},
        {"blanks after the mark, and what follows the entry, stay",
         {"\\indexentry {Abel}{1}%", "\\indexentry{Bach}{2} "},
         {"\\indexentry {a0000001@Abel}{1}%", "\\indexentry{b0000002@Bach}{2} "}},
    };
    return cases;
}

TEST(RankIndexEntries, Cases) {
    for (const index_case& test : ranking_cases()) {
        ranked_lines ranked = rank(test.lines);
        EXPECT_EQ(ranked.lines, test.expected) << test.what;
        // A faulty line is passed through without a key, so a case listed here must not contain
        // one.
        EXPECT_TRUE(ranked.faults.empty()) << test.what;
    }
}

// What write_index_ranking writes of `text`.
std::string written_ranking(const std::string& text, const index_ranking& ranking) {
    std::FILE* stream = std::tmpfile();
    write_index_ranking(stream, text, ranking);
    // The position after writing is the number of bytes written, so it must be taken before the
    // rewind.
    std::string written(static_cast<std::size_t>(std::ftell(stream)), '\0');
    // A stream open for both needs repositioning between writing and reading; without it the read
    // would also start at the end of the data.
    std::rewind(stream);
    EXPECT_EQ(std::fread(written.data(), 1, written.size(), stream), written.size());
    std::fclose(stream);
    return written;
}

// The run's own way: the lines as one text without their marks, ranked and
// written out as they are made, the size told beforehand; the text is as it
// was afterwards.
TEST(RankIndexText, WritesWhatItsSizeSays) {
    for (const index_case& test : ranking_cases()) {
        std::string alone;
        std::string alone_expected;
        for (std::size_t i = 0; i < test.lines.size(); ++i) {
            // Only the mark goes; a blank after it stays at the start of the line, so "\indexentry
            // {Abel}{1}%" becomes " {Abel}{1}%".
            alone += test.lines[i].substr(std::string_view("\\indexentry").size()) + "\n";
            // The expected lines keep their mark, since the writer puts it back in front of every
            // line.
            alone_expected += test.expected[i] + "\n";
        }
        std::string before = alone;
        // A single numbering pair: the line with index 0 is number 1, and the others count on from
        // there.
        index_ranking ranking = rank_index_text(alone, {{0, 1}});
        EXPECT_EQ(alone, before) << test.what;
        std::string written = written_ranking(alone, ranking);
        EXPECT_EQ(written, alone_expected) << test.what;
        // The size is known before anything is written, so it must match the output to the byte,
        // including the marks and keys that were added.
        EXPECT_EQ(ranking.size, written.size()) << test.what;
        EXPECT_TRUE(ranking.faults.empty()) << test.what;
    }
    // Faulty lines are written as they stand and named by the numbering.
    std::string text = "{Zorn}{1}\n{a!b!c!d}{3}\n{Abel}{1}\n{}{1}\n";
    index_ranking ranking = rank_index_text(text, {{0, 10}, {2, 20}});
    std::string written = written_ranking(text, ranking);
    // Faulty lines take no rank: Abel is 1 and Zorn is 2, as if the other two lines were absent.
    // They still get their mark back.
    EXPECT_EQ(written,
              "\\indexentry{z0000002@Zorn}{1}\n\\indexentry{a!b!c!d}{3}\n"
              "\\indexentry{a0000001@Abel}{1}\n\\indexentry{}{1}\n");
    EXPECT_EQ(ranking.size, written.size());
    // Stops the test here on a wrong count, because the checks below index into the faults.
    ASSERT_EQ(ranking.faults.size(), 2u);
    EXPECT_EQ(ranking.faults[0].line_number, 11u);
    EXPECT_EQ(ranking.faults[0].fault, index_fault::too_many_levels);
    EXPECT_EQ(ranking.faults[1].line_number, 21u);
    EXPECT_EQ(ranking.faults[1].fault, index_fault::empty_key);
}

TEST(RankIndexEntries, FaultyLinesStayAndAreNamed) {
    // A quoted or escaped brace does not count, so in Abel"} and Abel\} the argument stays open.
    // Three levels are the limit: Abel!Zorn!Mai is ranked in the table above, a!b!c!d is refused.
    const std::vector<std::pair<std::string, index_fault>> cases = {
        {"\\indexentry{Abel{}{1}", index_fault::unbalanced_braces},
        {"\\indexentry{Abel\"}{1}", index_fault::unbalanced_braces},
        {"\\indexentry{Abel\\}{1}", index_fault::unbalanced_braces},
        // Braces that pair only across levels or across '@': makeindex takes
        // them, but no key or text of them can be replaced or moved.
        {"\\indexentry{a{!b}}{1}", index_fault::unbalanced_braces},
        {"\\indexentry{{a@b}}{1}", index_fault::unbalanced_braces},
        {"\\indexentry{x\"{K{a\"}\"@Y}{1}", index_fault::unbalanced_braces},
        {"\\indexentry{a!b!c!d}{1}", index_fault::too_many_levels},
        {"\\indexentry{!b}{1}", index_fault::empty_key},
        {"\\indexentry{a!!b}{1}", index_fault::empty_key},
        {"\\indexentry{}{1}", index_fault::empty_key},
        {"\\indexentry{@Abel}{1}", index_fault::empty_key},
        {"\\indexentry{Abel@}{1}", index_fault::empty_text},
        {"\\indexentry{a@b@c}{1}", index_fault::second_actual},
        {"\\indexentry{a|b|c}{1}", index_fault::second_encapsulator},
        {"\\indexentryAbel", index_fault::no_argument},
    };
    for (const auto& [line, fault] : cases) {
        // The faulty line stands between two good ones, which shows that it neither stops the
        // ranking after it nor uses up a number: Zorn is still 2 and Abel 1.
        ranked_lines ranked = rank({"\\indexentry{Zorn}{1}", line, "\\indexentry{Abel}{2}"});
        EXPECT_EQ(ranked.lines, (std::vector<std::string>{"\\indexentry{z0000002@Zorn}{1}", line,
                                                          "\\indexentry{a0000001@Abel}{2}"}))
            << line;
        ASSERT_EQ(ranked.faults.size(), 1u) << line;
        EXPECT_EQ(ranked.faults[0].line_number, 2u) << line;
        EXPECT_EQ(ranked.faults[0].fault, fault) << line;
    }
    // Quoted and escaped braces do not count; a brace pair inside does.
    ranked_lines fine =
        rank({"\\indexentry{a\"{b}{1}", "\\indexentry{a\\{b}{1}", "\\indexentry{a{b}c}{1}"});
    EXPECT_TRUE(fine.faults.empty());
}

TEST(RankIndexEntries, RankKeysKeepOneWidth) {
    std::vector<std::string> lines;
    // The entries are already in rank order, so line i must get rank i + 1. Compared character by
    // character, k11999 would come before k2 and the last line would not have the last rank.
    for (int i = 0; i < 12000; ++i) lines.push_back("\\indexentry{k" + std::to_string(i) + "}{1}");
    ranked_lines ranked = rank(lines);
    // k0 < k1 < k2 < ... < k11999 by the numbers' values.
    EXPECT_EQ(ranked.lines[0], "\\indexentry{k0000001@k0}{1}");
    // Five digits are still padded to seven. Keys of one width sort the same as text and as
    // numbers; unpadded, 12000 would sort before 2.
    EXPECT_EQ(ranked.lines[11999], "\\indexentry{k0012000@k11999}{1}");
}

struct spelling_case {
    std::vector<std::string> alike;  // all spelled as the first
    // The common form has accents as single composed characters, so u followed by a combining
    // diaeresis also becomes ü.
    std::string spelled;
};

TEST(SpellAsRead, NotationsOfOneName) {
    // These texts have no makeindex quoting left in them: M"uller is the umlaut here, while in an
    // index line the quote is used up and the same letters read as Muller. A command that is not
    // turned into a letter is kept and closed with {}, which makes "\TeX book" and "\TeX{}book"
    // equal. Outer blanks go, inner runs become one blank, and hyphenation hints vanish.
    const std::vector<spelling_case> cases = {
        {{"M\"uller", "M\\\"uller", "M\\\"{u}ller", "M{\\\"u}ller", "Müller", "Mu\xcc\x88ller",
          "M\\\" uller"},
         "Müller"},
        {{"Stra\"se", "Stra\\ss e", "Stra\\ss{}e", "Stra{\\ss}e", "Straße", "Stra\"ze"}, "Straße"},
        {{"\\v{S}koda", "\\v Skoda", "{\\v S}koda", "\\v{{S}}koda", "Škoda"}, "Škoda"},
        {{"\\c{C}elik", "\\c Celik", "Çelik"}, "Çelik"},
        {{"Erd\\H{o}s", "Erd\\H os", "Erdős"}, "Erdős"},
        {{"Dvo\\v{r}\\'ak", "Dvo\\v r\\'{a}k", "Dvořák"}, "Dvořák"},
        {{"\\AA ngstr\\\"om", "\\AA{}ngstr\"om", "{\\AA}ngstr\\\"{o}m", "Ångström"}, "Ångström"},
        {{"Bront\\\"e", "Brontë", "Bront\\\"{e}"}, "Brontë"},
        {{"\\'\\i", "\\'{\\i}", "\\'i", "í"}, "í"},
        {{"  de   Vries ", "de Vries", "de\tVries"}, "de Vries"},
        {{"Haupt\"-bahnhof", "Haupt\\-bahnhof", "Hauptbahnhof"}, "Hauptbahnhof"},
        {{"\\emph{Zebra}", "\\emph {Zebra}"}, "\\emph{}{Zebra}"},
        {{"\\TeX book", "\\TeX{}book"}, "\\TeX{}book"},
        {{"{Meier!}@Meier"}, "{Meier!}@Meier"},
        {{"\\o{}re", "\\o re", "øre"}, "øre"},
    };
    for (const spelling_case& test : cases)
        for (const std::string& text : test.alike)
            EXPECT_EQ(spell_as_read(text), test.spelled) << text;
}

// Braces of any depth, closed or left open.
TEST(SpellAsRead, DeepBraces) {
    // About a million braces, enough to exhaust the stack if each one cost a nested call.
    const std::size_t depth = 1 << 20;
    EXPECT_EQ(spell_as_read(std::string(depth, '{') + "a" + std::string(depth, '}')), "a");
    // Braces that are never closed are kept as they are, in contrast to the closed ones around a
    // single letter.
    EXPECT_EQ(spell_as_read(std::string(depth, '{') + "ab"), std::string(depth, '{') + "ab");
    EXPECT_EQ(spell_as_read("\\\"" + std::string(depth, '{') + "u" + std::string(depth, '}')), "ü");
}

TEST(SpellAsRead, OtherNamesStayApart) {
    const std::vector<std::pair<std::string, std::string>> apart = {
        {"Mueller", "Müller"},      {"Muller", "Müller"},      {"Strasse", "Straße"},
        {"meier", "Meier"},         {"Skoda", "Škoda"},        {"\\TeX{} book", "\\TeX book"},
        {"{M\\\"u}ller", "Müller"}, {"Erd\\H o\\ s", "Erdős"}, {"{ab}", "ab"},
    };
    // Both sides go through the function, so the test demands different results without fixing
    // what either looks like.
    for (const auto& [first, second] : apart)
        EXPECT_NE(spell_as_read(first), spell_as_read(second)) << first << " / " << second;
}

TEST(ReadInitial, TheFirstLetterAsDReadsIt) {
    // The result is a lower-case base letter without its accent, '0' for a number, and 0 where
    // there is no such initial: empty text, a leading sign, or a letter outside the Latin script.
    // A hidden key comes before the text, so {Adam}@Zorn gives 'a', and a command is looked
    // through to its argument, so \emph{Zebra} gives 'z'.
    const std::vector<std::pair<std::string, char>> cases = {
        {"\\v{S}koda", 's'},
        {"\\\"Arger", 'a'},
        {"Ärger", 'a'},
        {"{Adam}@Zorn", 'a'},
        {"\\AA ngstr\\\"om", 'a'},
        {"1984", '0'},
        {"!Bang", 0},
        {"", 0},
        {"\\emph{Zebra}", 'z'},
        {"\xd0\xa7", 0},
        {"Zorn", 'z'},
        // The first level passes over a name prefix, not a name.
        {"de Gaulle", 'g'},
        {"van der Waals", 'w'},
        {"De Vries", 'd'},
    };
    for (const auto& [text, initial] : cases) EXPECT_EQ(read_initial(text), initial) << text;
}

}  // namespace
