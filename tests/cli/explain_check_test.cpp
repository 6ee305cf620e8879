// SPDX-License-Identifier: MIT
// Runs of the binary with -x (explain the order) and -c (check it): what
// they print, byte for byte, their status, and that they write no file; and
// -c held to the sort itself.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "binary_run.h"
#include "expected_messages.h"
#include "german_order.h"

namespace {

// Built before run_cases, which copies it: the globals of one source file are initialized from top
// to bottom, so the texts that the table uses have to stand above it.
const std::string usage_banner = read_file(KALMUNEX_FIXTURES "/usage_banner.txt");

// The legend expected where lines are explained by the order of -d. The -i cases expect it too,
// with or without -u, since the keys of the index are ranked by -d.
const std::string reading_order =
    " %%   order: -d, element by element: end of line < field break | < word break < signs < "
    "numbers (by value) < letters (without case);\n"
    " %%   lines equal so by their spelling (their -u weights), and lines equal so by their "
    "bytes; a hidden key {KEY}@ reads as KEY\n"
    " %%   under each line: its elements; between two lines: where they part, and at which "
    "level\n";
// The legend expected when neither -u nor -d is given. The backslashes before a quote or a
// backslash are C++ escapes; the binary prints each such pair as one character.
const std::string plain_order =
    " %%   order: letter by letter (without -u and -d): signs, then a A b B ... z Z, then "
    "digits; bytes from 128 up first;\n"
    " %%   \"a and \\\"a weigh as ae (\"s as ss), markup (blank ' - @ \\ ^ ` { } ~) nothing, a "
    "hidden key {KEY}@ as KEY where it stands\n"
    " %%   under each line: the characters it weighs as; between two lines: where they part\n";

// Two authors and an index entry between them: the line numbers count it.
const std::string two_authors =
    "{{Meierhofer}{Anna}}\n\\indexentry{Meier}{1}\n{{Meier}{Zacharias}}\n";

// Ends with a full stop, which the line printed under -K lacks because its sentence goes on in the
// next two lines. The -X -K case therefore spells its heading out.
std::string sorting_line(const std::string& name) {
    return "\n %%   KALMUNEX sortiert \"" + name + "\" alphabetisch.\n";
}

// `order` is the wording inside the parentheses, not an option list: "-d" and "-u" stand for
// themselves, while a run without either is named "without -u and -d".
std::string in_order(const std::string& name, const std::string& order) {
    return "\n %%   KALMUNEX: \"" + name + "\" is in order (" + order + ").\n";
}

std::string out_of_order(const std::string& name, const std::string& order, int later,
                         int earlier) {
    return "\n %%   KALMUNEX: \"" + name + "\" is not in order (" + order + "): line " +
           std::to_string(later) + " must stand before line " + std::to_string(earlier) + ".\n";
}

// One run in a directory that holds nothing but in.mvt. Standard error is expected to be empty in
// each case, refusals included, so it has no field here.
struct run_case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;  // in.mvt
    // 0 for an explained input and for one in order; 1 for a pair out of order as well as for a
    // refused call, so the two are told apart by standard_output alone.
    int status;
    std::string standard_output;
};

const std::vector<run_case> run_cases = {
    {"-x -d: each line, its elements, and what decided",
     {"-x", "-d", "in.mvt"},
     two_authors,
     0,
     sorting_line("in.mvt") + reading_order +
         " %%   3  {{Meier}{Zacharias}}\n"
         " %%      reads as   Meier | Zacharias\n"
         " %%      because    Meier < Meierhofer: field break before h\n"
         " %%   1  {{Meierhofer}{Anna}}\n"
         " %%      reads as   Meierhofer | Anna\n"},
    {"-x without options: the weighted characters; a hidden key where it takes part",
     {"in.mvt", "-x"},
     "{Adam}@Zorn\nM\\\"uller\nAdams\n",
     0,
     sorting_line("in.mvt") + plain_order +
         " %%   3  Adams\n"
         " %%      weighs as  Adams\n"
         " %%      because    Adams < AdamZorn: s < Z\n"
         " %%   1  {Adam}@Zorn\n"
         " %%      weighs as  AdamZorn\n"
         " %%      because    AdamZorn < Mueller: A < M\n"
         " %%   2  M\\\"uller\n"
         " %%      weighs as  Mueller\n"},
    {"-X -K: the lines as read, beneath the progress lines of -K",
     {"-X", "-K", "in.mvt"},
     "b\n",
     0,
     "\n %%   KALMUNEX sortiert \"in.mvt\" alphabetisch\n"
     " %%   --- wobei mehrfach genannte Autoren bei wiederholter Nennung\n"
     " %%       durch \\Ikillname{} ersetzt werden.\n" +
         plain_order +
         " %%   -K: the lines are shown as read; a run with -K replaces repeated authors once "
         "they are sorted\n"
         " %%   1  b\n"
         " %%      weighs as  b\n"},
    {"-c: in order",
     {"-c", "-d", "in.mvt"},
     "{{Mai}{Karl}}\n{{Maier}{Hans}}\n",
     0,
     in_order("in.mvt", "-d")},
    {"-c: equal lines in either order",
     {"-C", "in.mvt"},
     "M\\\"uller\nM\"uller\nM\\\"uller\n",
     0,
     in_order("in.mvt", "without -u and -d")},
    {"-c: the first pair out of order",
     {"-c", "-d", "in.mvt"},
     two_authors,
     1,
     out_of_order("in.mvt", "-d", 3, 1) +
         " %%   1  {{Meierhofer}{Anna}}\n"
         " %%   3  {{Meier}{Zacharias}}\n"
         " %%      because    Meier < Meierhofer: field break before h\n"},
    {"-c -x: the failing pair explained",
     {"-c", "-x", "-d", "in.mvt"},
     two_authors,
     1,
     out_of_order("in.mvt", "-d", 3, 1) + reading_order +
         " %%   1  {{Meierhofer}{Anna}}\n"
         " %%      reads as   Meierhofer | Anna\n"
         " %%   3  {{Meier}{Zacharias}}\n"
         " %%      reads as   Meier | Zacharias\n"
         " %%      because    Meier < Meierhofer: field break before h\n"},
    {"-c -u: raw UTF-8 weighed as its transliteration",
     {"-c", "-u", "in.mvt"},
     "Muller\nM\xc3\xbcller\n",
     1,
     out_of_order("in.mvt", "-u", 2, 1) + " %%   1  Muller\n"
                                          " %%   2  M\xc3\xbcller\n"
                                          " %%      because    Mueller < Muller: e < l\n"},
    {"-c -K: a replaced author stands for the one before it",
     {"-c", "-K", "in.mvt"},
     "{{Goethe}{Johann}}{Faust}\n{\\Ikillname{}}{Werther}\n{{Goethe}{Johann}}{Zahme Xenien}\n",
     0,
     in_order("in.mvt", "without -u and -d, -K")},
    {"-c -K: ... and is checked as that author",
     {"-c", "-K", "in.mvt"},
     "{{Heine}{Heinrich}}{Buch}\n{{Goethe}{Johann}}{Faust}\n{\\Ikillname{}}{Werther}\n",
     1,
     out_of_order("in.mvt", "without -u and -d, -K", 2, 1) +
         " %%   1  {{Heine}{Heinrich}}{Buch}\n"
         " %%   2  {{Goethe}{Johann}}{Faust}\n"
         " %%      because    Goethe < Heine: G < H\n"},
    {"-c: a .phy that lost its hidden keys",
     {"-c", "in.mvt"},
     "Zorn\nAdams\n",
     1,
     out_of_order("in.mvt", "without -u and -d", 2, 1) +
         " %%   1  Zorn\n"
         " %%   2  Adams\n"
         " %%      because    Adams < Zorn: A < Z\n"},
    {"-c of no lines",
     {"-c", "in.mvt"},
     "\\indexentry{a}{1}\n",
     0,
     in_order("in.mvt", "without -u and -d")},

    {"-i -x: the index's first-level keys as -i ranks them, each name once, by -d under -u",
     {"-i", "-x", "-u", "in.mvt"},
     "{{Zorn}{Otto}}\n\\indexentry{Zorn}{1}\n\\indexentry{M\\\"uller!Wilhelm}{2}\n"
     "\\indexentry{M\xc3\xbcller|textbf}{3}\n\\indexentry{\\v{S}koda}{4}\n",
     0,
     sorting_line("in.mvt") + reading_order +
         " %%   -i: the first-level keys of the index entries, as -i ranks them; each name "
         "once, under its first line\n"
         " %%   3  M\\\"uller\n"
         " %%      reads as   Mueller\n"
         " %%      because    Mueller < Skoda: m before s\n"
         " %%   5  \\v{S}koda\n"
         " %%      reads as   Skoda\n"
         " %%      because    Skoda < Zorn: s before z\n"
         " %%   2  Zorn\n"
         " %%      reads as   Zorn\n"},
    {"-i -c: the keys alone, one name written two ways either way",
     {"-i", "-c", "in.mvt"},
     "{{Zorn}{Otto}}\n\\indexentry{Abel}{1}\n\\indexentry{M\xc3\xbcller}{2}\n"
     "\\indexentry{M\\\"uller}{3}\n\\indexentry{M\xc3\xbcller!Hans}{4}\n",
     0,
     in_order("in.mvt", "-i, the keys by -d")},
    {"-i -c: the first pair of keys out of order",
     {"-i", "-c", "in.mvt"},
     "\\indexentry{Meierhofer}{1}\n{{Abel}{Anna}}\n\\indexentry{Meier|see{Maier}}{2}\n",
     1,
     out_of_order("in.mvt", "-i, the keys by -d", 3, 1) +
         " %%   1  Meierhofer\n"
         " %%   3  Meier\n"
         " %%      because    Meier < Meierhofer: end of line before h\n"},
    {"-i -c -x -K: the failing pair explained; -K changes nothing",
     {"-i", "-c", "-x", "-K", "in.mvt"},
     "\\indexentry{Meierhofer}{1}\n{{Abel}{Anna}}\n\\indexentry{Meier|see{Maier}}{2}\n",
     1,
     out_of_order("in.mvt", "-i, the keys by -d", 3, 1) + reading_order +
         " %%   -i: the first-level keys of the index entries, as -i ranks them; one name "
         "written two ways stands either way\n"
         " %%   1  Meierhofer\n"
         " %%      reads as   Meierhofer\n"
         " %%   3  Meier\n"
         " %%      reads as   Meier\n"
         " %%      because    Meier < Meierhofer: end of line before h\n"},
    {"-i -x writes no file either", {"-i", "-x", "in.mvt", "out.idx"}, "a\n", 1, too_many_names},

    {"-x alone: the banner", {"-x"}, "", 1, usage_banner},
    {"-c and -K alone: the banner", {"-c", "-K"}, "", 1, usage_banner},
    {"-x beside an unknown option", {"-x", "-q", "in.mvt"}, "a\n", 1, unknown_option("-q")},
    {"-x writes no file: an output name is one too many",
     {"-x", "in.mvt", "out.phy"},
     "a\n",
     1,
     too_many_names},
    {"-c writes no file either", {"in.mvt", "out.phy", "-c"}, "a\n", 1, too_many_names},
    {"-c of a missing file", {"-c", "missing.mvt"}, "a\n", 1, unreadable("missing.mvt")},
    {"-x of a missing file", {"-x", "-d", "missing.mvt"}, "a\n", 1, unreadable("missing.mvt")},
};

TEST(ExplainAndCheck, Runs) {
    // A new directory for each case, so no file of one run can make the next one pass or fail. The
    // checks are EXPECT, not ASSERT: a wrong case is reported and the rest still run.
    for (const run_case& test : run_cases) {
        scratch_directory directory;
        directory.write("in.mvt", test.input);
        binary_result result = run_binary(directory, test.arguments);
        EXPECT_EQ(result.status, test.status) << test.what;
        EXPECT_EQ(result.standard_output, test.standard_output) << test.what;
        EXPECT_EQ(result.standard_error, "") << test.what;
        // The whole listing is compared, so an output file fails the case under whatever name it
        // was written, and so does a leftover temporary file.
        EXPECT_EQ(names_in(directory.path()), std::vector<std::string>{"in.mvt"}) << test.what;
        EXPECT_EQ(directory.read("in.mvt"), test.input) << test.what;
    }
}

TEST(ExplainAndCheck, UnreadableOrTooLargeInputs) {
    scratch_directory directory;
    // The slash at the end makes a folder of this name, which exists but cannot be read as a file.
    directory.write("folder.mvt/", "");
    std::string full;
    // One line above the limit: 10000 kept lines are still sorted, 10001 are refused. None of
    // these is an index entry, so all of them count.
    for (int i = 0; i < 10001; ++i) full += "line\n";
    directory.write("full.mvt", full);
    for (const char* option : {"-c", "-x"}) {
        binary_result folder = run_binary(directory, {option, "folder.mvt"});
        // Status 1 also means "not in order", so the message has to be compared too; without it a
        // check that misread the folder could pass here.
        EXPECT_EQ(folder.status, 1) << option;
        EXPECT_EQ(folder.standard_output, unreadable("folder.mvt")) << option;
        binary_result large = run_binary(directory, {option, "full.mvt"});
        EXPECT_EQ(large.status, 1) << option;
        EXPECT_EQ(large.standard_output, too_large) << option;
    }
}

// -c against the sort: a sorted output passes, and a swap of two neighbours
// fails there exactly when the two differ in the order.
struct order_option {
    // Given to the sort and to the check alike. The three members describe one order and must
    // agree: the binary runs with `options`, its answer shows `name`, and `compare` decides what
    // the answer has to be.
    std::vector<std::string> options;
    std::string name;
    // Called in the test's own process. A result of 0 means that the two lines may stand either
    // way.
    line_comparison compare;
};

// The pieces mix several spellings of one letter, such as "a, \"a and ae, with braces, numbers of
// one and two digits, and a lone first byte of a UTF-8 pair. None holds an '@', so no hidden key
// is dropped and the sorted file has the same lines as the input; none holds a line end or a NUL.
std::string random_line(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "a",        "A",  "\"a",      "\\\"a", "ae",       "e",        "b",   " ",    "-",      "{",
        "}",        "}{", "1",        "10",    "2",        "\xc3\xbc", "ue",  "u",    "\\v{S}", "S",
        "\xc3\xa9", "!",  "\xc3\x9f", "ss",    "\xd0\x96", "\\ss",     "\"s", "\xc3", "~"};
    std::string line;
    // 0 to 5 pieces; with 0 the line is empty.
    std::size_t length = random() % 6;
    for (std::size_t k = 0; k < length; ++k) line += pieces[random() % pieces.size()];
    return line;
}

// Takes text in which each line ends with '\n', as text_of and the sort write it. "a\n\nb\n" gives
// "a", "" and "b"; an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The reverse of lines_of, as long as no line holds a '\n' of its own.
std::string text_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Each round sorts one random file, checks the result, and then checks it again with one pair of
// neighbours swapped at a time. With 14 lines that is one sort, one check and at most 13 swaps, so
// up to 15 runs a round and 180 in all.
TEST(ExplainAndCheck, CheckAgreesWithTheSort) {
    const std::vector<order_option> orders = {
        {{}, "without -u and -d", compare_lines},
        {{"-u"}, "-u", compare_utf8_lines},
        {{"-d"}, "-d", compare_reading_lines},
    };
    // A fixed seed: the generator's numbers are laid down by the standard, so a failing round
    // comes back with the same lines.
    std::mt19937 random(28);
    for (const order_option& order : orders) {
        for (int round = 0; round < 4; ++round) {
            std::vector<std::string> lines;
            // About one line in four repeats an earlier one, which gives equal neighbours whose
            // swap must go unnoticed. The first line cannot repeat any, and `i > 0` also keeps the
            // remainder from dividing by a size of 0.
            for (int i = 0; i < 14; ++i)
                lines.push_back(i > 0 && random() % 4 == 0 ? lines[random() % lines.size()]
                                                           : random_line(random));
            scratch_directory directory;
            directory.write("in.mvt", text_of(lines));
            std::vector<std::string> sort = order.options;
            sort.insert(sort.end(), {"in.mvt", "out.phy"});
            // ASSERT, because all that follows reads the out.phy written by this run.
            ASSERT_EQ(run_binary(directory, sort).status, 0);
            std::vector<std::string> sorted = lines_of(directory.read("out.phy"));
            std::vector<std::string> check = order.options;
            // The output of the sort is now the one input name.
            check.insert(check.end(), {"-c", "out.phy"});
            binary_result passed = run_binary(directory, check);
            EXPECT_EQ(passed.status, 0) << order.name << "\n" << text_of(sorted);
            EXPECT_EQ(passed.standard_output, in_order("out.phy", order.name));

            // Written as i + 1 < size, since size - 1 would wrap around for an empty list.
            for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
                // Each swap starts from the sorted lines again, so the file on disk has one pair
                // exchanged and the swaps do not add up.
                std::vector<std::string> swapped = sorted;
                std::swap(swapped[i], swapped[i + 1]);
                directory.write("out.phy", text_of(swapped));
                binary_result result = run_binary(directory, check);
                // Compared in sorted order, before the swap. Lines that weigh the same, byte for
                // byte or not, pass in either order.
                bool differ = order.compare(sorted[i].c_str(), sorted[i + 1].c_str()) != 0;
                SCOPED_TRACE(order.name + ": «" + sorted[i] + "» and «" + sorted[i + 1] + "»");
                EXPECT_EQ(result.status, differ ? 1 : 0);
                std::string answer =
                    differ ? out_of_order("out.phy", order.name, static_cast<int>(i) + 2,
                                          static_cast<int>(i) + 1)
                           : in_order("out.phy", order.name);
                // Only the beginning is compared; the two lines and the reason printed beneath a
                // failed check are left to the table of cases.
                EXPECT_EQ(result.standard_output.substr(0, answer.size()), answer);
            }
        }
    }
}

// What a -K run writes passes -c -K under every order.
TEST(ExplainAndCheck, CheckWithKTakesWhatKWrote) {
    // Müller and de Vries each come in two spellings that differ in their bytes, and Mai is the
    // beginning of Maier. Lines of such names can stand side by side without being the same
    // author.
    const std::vector<std::string> surnames = {"M\\\"uller", "M\xc3\xbcller", "Mai",  "Maier",
                                               "de Vries",   "De Vries",      "Meier"};
    std::mt19937 random(5007);
    for (const char* order : {"", "-u", "-d"}) {
        std::vector<std::string> lines;
        // Seven surnames and two first names make 14 authors for 30 lines, so authors are bound to
        // repeat.
        for (int i = 0; i < 30; ++i)
            lines.push_back("{{" + surnames[random() % surnames.size()] + "}{" +
                            (random() % 2 ? "Hans" : "Anna") + "}}{Titel " +
                            std::to_string(random() % 5) + "}");
        scratch_directory directory;
        directory.write("in.mvt", text_of(lines));
        std::vector<std::string> options = {"-K"};
        // The empty word stands for the order without an option; it is left out and not handed to
        // the binary as an argument.
        if (*order != '\0') options.emplace_back(order);
        std::vector<std::string> sort = options;
        sort.insert(sort.end(), {"in.mvt", "out.phy"});
        ASSERT_EQ(run_binary(directory, sort).status, 0);
        // Without a replaced author the check below would pass and show nothing about -K.
        ASSERT_NE(directory.read("out.phy").find("\\Ikillname{}"), std::string::npos);
        // The check gets the same -K and order as the sort: -K makes it read a replaced author as
        // the one before.
        std::vector<std::string> check = options;
        check.insert(check.end(), {"-c", "out.phy"});
        EXPECT_EQ(run_binary(directory, check).status, 0) << order << "\n"
                                                          << directory.read("out.phy");
    }
}

}  // namespace
