// SPDX-License-Identifier: MIT
// The explanation of the order (-x) and its comparison (-c), held to the
// definition: the order it gives, the level it names, and the key it shows.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "collate/collate.h"
#include "german_order.h"
#include "order_levels.h"

namespace {

// A line that -d reads as the shown elements: each field in braces, the
// fields one after another, a name prefix in parentheses left out, as the
// first level passes over it.
std::string line_of_elements(const std::string& shown) {
    // The first field's opening brace is set here, each break adds a closing and an opening one,
    // and the return closes the last, so the braces pair for whatever number of fields: "Mai |
    // Karl" becomes "{Mai}{Karl}", and an empty key becomes "{}".
    std::string line = "{";
    // For "(van der) Waals | Johannes" the find gives 8 and the copy starts at 10, on the W. Only
    // a parenthesis at the very start counts as a prefix; later ones are copied as text.
    std::size_t from = shown.starts_with('(') ? shown.find(") ") + 2 : 0;
    for (std::size_t i = from; i < shown.size(); ++i) {
        // " | " is a field break, " | | " two.
        if (shown.compare(i, 3, " | ") == 0) {
            // The first step passes the blank before the bar; after that each "| " is one break.
            // "Duden | | Zwiebelfisch" goes from 5 to 6, 8 and 10 and gives "}{}{", so the empty
            // field in the middle survives. A key that ends in a break leaves i at the size, where
            // compare still accepts the position and finds no match.
            for (++i; shown.compare(i, 2, "| ") == 0; i += 2) line += "}{";
            // The inner loop stops on the next field's first character, and the outer loop's own
            // step would skip it.
            --i;
        } else {
            line += shown[i];
        }
    }
    return line + "}";
}

// Checks that a shown key loses and adds nothing that counts, without needing its expected text.
// Under plain and utf8 the weights read back from the key must be the definition's weights for the
// line; under reading the key is made into a line again and compared with the original.
void expect_key_shown_as_read(const std::string& line, line_weighing weighing) {
    std::string shown = show_line_key(line, weighing);
    if (weighing != line_weighing::reading) {
        EXPECT_EQ(weights_shown(shown), definition_weights(line, weighing))
            << "«" << line << "» shown as «" << shown << "»";
        // The read-back below knows field breaks and name prefixes, which belong to reading alone.
        return;
    }
    // A result of 0 asks for equality at the first level only. Case and spelling may differ: the
    // key of M"uller is shown as "Mueller", which parts from the line only in the bytes.
    EXPECT_EQ(compare_reading_first_level(line_of_elements(shown).c_str(), line.c_str()), 0)
        << "«" << line << "» shown as «" << shown << "»";
}

// One row of the table below. The expectations are exact strings, so a change in the wording of a
// key or a reason has to be made here too.
struct explained_pair {
    // The order of first and second holds for this weighing only: plain puts {{Maier}{Hans}}
    // before {{Mai}{Karl}}, since e ranks before K, while reading turns them round, since a field
    // break comes before e.
    line_weighing weighing;
    std::string first;  // sorts before second, or weighs the same
    std::string second;
    std::string shown_first;  // what the order makes of first
    // May show less than the whole key: where shown_first is "MaierHans", the reason names just
    // "Maier", up to the word that decides.
    std::string reason;
};

// The README's examples, each pair in the order it states.
const std::vector<explained_pair> readme_examples = {
    {line_weighing::plain, "{{Maier}{Hans}}", "{{Mai}{Karl}}", "MaierHans",
     "Maier < MaiKarl: e < K"},
    {line_weighing::plain, "M\"uller", "M\\\"uller", "Mueller",
     "Mueller = Mueller: the same weights, in the order the sort leaves them"},
    {line_weighing::plain, "\\'ecole", "ecole", "ecole",
     "ecole = ecole: the same weights, in the order the sort leaves them"},
    {line_weighing::plain, "Adams", "{Adam}@Zorn", "Adams", "Adams < AdamZorn: s < Z"},
    {line_weighing::plain, "{{{Meier!}@Meier}{Hans}}", "{{Meierhofer}{Anna}}", "Meier!MeierHans",
     "Meier!Meier < Meierhofer: ! < h"},
    {line_weighing::plain, "{{Meierhofer}{Anna}}", "{{Meier}{Zacharias}}", "MeierhoferAnna",
     "Meierhofer < MeierZacharias: h < Z"},
    {line_weighing::plain, "Apfel", "\\emph{Zebra}", "Apfel", "Apfel < emphZebra: A < e"},
    {line_weighing::plain, "\xc3\x96hler", "Abel", "\\xc3\\x96hler",
     "\\xc3\\x96hler < Abel: \\xc3 < A"},
    {line_weighing::plain, "Band 10", "Band 2", "Band10", "Band10 < Band2: 1 < 2"},
    {line_weighing::utf8,
     "M\xc3\xa4"
     "dler",
     "Maier", "Maedler", "Maedler < Maier: e < i"},
    {line_weighing::utf8, "Maier", "M\xc3\xb6ller", "Maier", "Maier < Moeller: a < o"},
    {line_weighing::utf8, "M\xc3\xb6ller", "M\xc3\xbcller", "Moeller", "Moeller < Mueller: o < u"},
    {line_weighing::utf8, "M\xc3\xbcller", "Muller", "Mueller", "Mueller < Muller: e < l"},
    {line_weighing::utf8, "Muller", "Mz", "Muller", "Muller < Mz: u < z"},
    {line_weighing::utf8,
     "Stra\xc3\x9f"
     "e",
     "Stra\"se", "Strasse",
     "Strasse = Strasse: the same weights, in the order the sort leaves them"},
    {line_weighing::utf8, "\xd0\x96", "Abel", "\xd0\x96", "\xd0\x96 < Abel: \xd0\x96 < A"},
    {line_weighing::reading, "{{Mai}{Karl}}", "{{Maier}{Hans}}", "Mai | Karl",
     "Mai < Maier: field break before e"},
    {line_weighing::reading, "{{Meier}{Zacharias}}", "{{Meierhofer}{Anna}}", "Meier | Zacharias",
     "Meier < Meierhofer: field break before h"},
    {line_weighing::reading, "{{M\xc3\xbcller}{Wilhelm}}",
     "{{M\xc3\xbcller-L\xc3\xbc"
     "denscheidt}{Otto}}",
     "Mueller | Wilhelm", "Mueller < Mueller Luedenscheidt: field break before word break"},
    {line_weighing::reading, "{{Dahl}{Roald}}", "{{de Gaulle}{Charles}}", "Dahl | Roald",
     "Dahl < (de) Gaulle: d before g"},
    {line_weighing::reading, "{{Goedeke}{Karl}}", "{{von Goethe}{Johann}}", "Goedeke | Karl",
     "Goedeke < (von) Goethe: d before t"},
    {line_weighing::reading, "{{van der Waals}{Johannes}}", "{{Zorn}{Anna}}",
     "(van der) Waals | Johannes", "(van der) Waals < Zorn: w before z"},
    {line_weighing::reading, "{{Albers}{Josef}}", "{{d'Alembert}{Jean}}", "Albers | Josef",
     "Albers < (d) Alembert: b before e"},
    {line_weighing::reading, "{{Neumann}{Alfred}}", "{{von Neumann}{John}}", "Neumann | Alfred",
     "Neumann | Alfred < (von) Neumann | John: a before j"},
    // Equal so, the prefix counts again.
    {line_weighing::reading, "{{Goethe}{Johann}}", "{{von Goethe}{Johann}}", "Goethe | Johann",
     "Goethe < (von) Goethe: equal at the first level; G < v in the spelling"},
    {line_weighing::reading, "{{Dahl}{Roald}}", "{{De Vries}{Hugo}}", "Dahl | Roald",
     "Dahl < De Vries: a before e"},
    {line_weighing::reading, "{{Dahl}{Roald}}", "{{de}{Xaver}}", "Dahl | Roald",
     "Dahl < de: a before e"},
    {line_weighing::reading, "{{Vogel}{Hans}}", "{Vongoethe}@{{von Goethe}{Johann}}",
     "Vogel | Hans", "Vogel < Vongoethe: g before n"},
    // An empty field is a field break of its own.
    {line_weighing::reading, "{{Duden}{}}{Zwiebelfisch}", "{{Duden}{Konrad}}{Aussprache}",
     "Duden | | Zwiebelfisch", "Duden < Duden | Konrad: field break before k"},
    {line_weighing::reading, "caa", "c\\\" r", "caa", "caa < cr: a before r"},
    {line_weighing::reading, "Band 2", "Band 10", "Band 2",
     "Band 2 < Band 10: number 2 before number 10"},
    {line_weighing::reading, "Band 10", "Band 10a", "Band 10",
     "Band 10 < Band 10a: end of line before a"},
    {line_weighing::reading, "Band 007", "Band 10", "Band 7",
     "Band 7 < Band 10: number 7 before number 10"},
    {line_weighing::reading, "\\c{C}elik", "Czerny", "Celik", "Celik < Czerny: e before z"},
    {line_weighing::reading, "Erdmann", "Erd\\H{o}s", "Erdmann", "Erdmann < Erdos: m before o"},
    {line_weighing::reading, "\\emph{Zebra}", "Zeder", "Zebra", "Zebra < Zeder: b before d"},
    {line_weighing::reading, "Skoda", "\\v{S}koda", "Skoda",
     "Skoda < Skoda: equal at the first level; S < v in the spelling"},
    // "- weighs as the b after it, and that b as e.
    {line_weighing::reading, "Hauptbahnhof", "Haupt\"-bahnhof", "Hauptbahnhof",
     "Hauptbahnhof < Hauptbahnhof: equal at the first level; a < e in the spelling"},
    {line_weighing::reading, "zebra", "Zebra", "zebra",
     "zebra < Zebra: equal at the first level; z < Z in the spelling"},
    {line_weighing::reading, "M\"uller", "M\\\"uller", "Mueller",
     "M\"uller < M\\\"uller: equal at the first level and in the spelling; \" < \\ in the bytes"},
    {line_weighing::reading, "M\\\"uller", "Mueller", "Mueller",
     "M\\\"uller < Mueller: equal at the first level and in the spelling; \\ < u in the bytes"},
    {line_weighing::reading, "Mueller", "M\xc3\xbcller", "Mueller",
     "Mueller < M\xc3\xbcller: equal at the first level and in the spelling; u < \xc3\xbc in the "
     "bytes"},
    {line_weighing::reading, "{{{Meier!}@Meier}{Hans}}", "{{Meierhofer}{Anna}}",
     "Meier!Meier | Hans", "Meier!Meier < Meierhofer: sign ! before h"},
    {line_weighing::reading, "Adams", "{Adam}@Zorn", "Adams", "Adams < AdamZorn: s before z"},
    {line_weighing::reading, "Zebra", "Zebra", "Zebra", "Zebra = Zebra: the same bytes"},
};

// The expectations do not stop the test, so one run reports all the rows that fail, each under the
// trace with its two lines.
TEST(ExplainOrder, TheReadmesExamples) {
    for (const explained_pair& pair : readme_examples) {
        order_decision decision = decide_order(pair.first, pair.second, pair.weighing);
        SCOPED_TRACE("«" + pair.first + "» and «" + pair.second + "»");
        EXPECT_EQ(decision.order, definition_order(pair.first, pair.second, pair.weighing));
        // This guards the table itself: a row entered the wrong way round would still agree with
        // the definition above, but gives 1 here. Rows of equal weight give 0.
        EXPECT_LE(decision.order, 0);
        // A right order can come from the wrong level, so the level is compared by itself.
        EXPECT_EQ(decision.level, definition_level(pair.first, pair.second, pair.weighing));
        EXPECT_EQ(decision.reason, pair.reason);
        EXPECT_EQ(show_line_key(pair.first, pair.weighing), pair.shown_first);
        // The line before fixes the key's text; this one checks that the text stands for the right
        // weights, so a mistake copied into the table is noticed.
        expect_key_shown_as_read(pair.first, pair.weighing);
        // The table holds no shown key for second, so reading it back is the only check of that
        // key by itself.
        expect_key_shown_as_read(pair.second, pair.weighing);
    }
}

// Lines of pieces that weigh alike in many ways, for every order.
std::string random_line(std::mt19937& random) {
    // Several pieces spell one letter, such as "a, \"a and ae, or ü, ue and u with a combining
    // diaeresis. Others change meaning with their neighbour: a lone double quote before a, a
    // backslash before v, or the lead byte \xc3, which forms a whole character when \x80 follows
    // and is a broken one before a letter.
    static const std::vector<std::string> pieces = {
        "a",  "\"a", "\\\"a", "ae", "e",   "\"",        "\"s",  "ss",  "A", "\x80", "!",
        "-",  " ",   "{",     "}",  "}{",  "}@",        "\\",   "\\v", "1", "01",   "10",
        "\t", "b",   "B",     "ü",  "ue",  "u\xcc\x88", "\xc3", "ß",   "é", "Ж",    "\xe2\x80\x93",
        "~",  "\"-", "\\ss",  "z",  "\x7f"};
    std::string line;
    // Gives 0 to 11 pieces, so empty lines occur too.
    std::size_t length = random() % 12;
    // The remainder is taken from the generator directly because the standard fixes the output of
    // mt19937 but not that of its distributions; the same seed so gives the same lines with every
    // library.
    for (std::size_t k = 0; k < length; ++k) line += pieces[random() % pieces.size()];
    return line;
}

TEST(ExplainOrder, DecidesAsTheDefinition) {
    // A fixed seed makes a failure repeatable. The generator runs on through all three weighings,
    // so one more or one fewer draw changes every line after it.
    std::mt19937 random(2028);
    for (line_weighing weighing :
         {line_weighing::plain, line_weighing::utf8, line_weighing::reading}) {
        for (int round = 0; round < 3000; ++round) {
            std::string first = random_line(random);
            // Two independent lines tend to part early. In every fifth round second therefore
            // begins with all of first, which tests the end of a line against what follows. The
            // tail may be empty, giving two identical lines, or may change how first's end is
            // read, as when first ends in a double quote and the tail starts with a.
            std::string second = round % 5 == 0 ? first + random_line(random) : random_line(random);
            SCOPED_TRACE("«" + first + "» and «" + second + "», weighing " +
                         std::to_string(static_cast<int>(weighing)));
            order_decision decision = decide_order(first, second, weighing);
            // Assertions stop at the first pair that fails, as the many rounds behind it would
            // only bury the trace.
            ASSERT_EQ(decision.order, definition_order(first, second, weighing));
            // The comparison and the explanation must return the same value, not just the same
            // sign.
            ASSERT_EQ(compare_in_order(first, second, weighing), decision.order);
            ASSERT_EQ(decision.level, definition_level(first, second, weighing));
            // Unlike the table's rows, random pairs come in either order, so " > " is needed here.
            // None of the pieces contains one of these three signs, so the search cannot be
            // satisfied by the lines' own text.
            std::string relation = decision.order < 0 ? " < " : decision.order > 0 ? " > " : " = ";
            ASSERT_NE(decision.reason.find(relation), std::string::npos) << decision.reason;
            // Reading is left out because line_of_elements copies the key's characters as they
            // stand, and in random lines a backslash, quote or brace among them could be read as
            // markup again.
            if (weighing != line_weighing::reading) expect_key_shown_as_read(first, weighing);
        }
    }
}

}  // namespace
