// End-to-end runs of the kalmunex binary: standard output, exit status and the
// files left behind, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_run.h"

namespace {

// Runs the built program as a separate process and checks what a user would see, down to the last
// byte. Each test makes its own scratch directory, writes the input there, calls run_binary and
// compares status, streams and files with text spelled out here. The constants unsorted and sorted
// are a shared input and its expected result, and progress builds the lines a successful run
// prints first. The banner is read once, before the tests start, and a missing fixture leaves it
// empty.
const std::string usage_banner = read_file(KALMUNEX_FIXTURES "/usage_banner.txt");

// The same wording is built by progress_lines in the support code, so a changed message has to be
// changed in both places.
std::string progress(const std::string& input_name, bool author_killing,
                     const std::string& output_name) {
    // The line is left open here because the full stop added further down ends either this
    // sentence or the author clause. For "buch.mvt" without the clause it reads: KALMUNEX sortiert
    // "buch.mvt" alphabetisch.
    std::string text = "\n %%   KALMUNEX sortiert \"" + input_name + "\" alphabetisch";
    if (author_killing) {
        text += "\n %%   --- wobei mehrfach genannte Autoren bei wiederholter Nennung\n";
        text += " %%       durch \\Ikillname{} ersetzt werden";
    }
    text += ".\n %%    Ausgabe ";
    // An empty output name stands for standard output, as when only one name is given on the
    // command line.
    text += output_name.empty() ? "auf die Standard-Ausgabe.\n" : "in \"" + output_name + "\".\n";
    return text;
}

// Nine lines go in and eight come out, since the \indexentry line is dropped. The rest covers
// lower case before upper case (apfel, Apfel), an umlaut written \"U next to plain U and Ue, and a
// number, which sorts behind the letters.
const std::string unsorted =
    "Zebra\n\\indexentry{Zebra}{1}\napfel\nApfel\n1900\n\\\"Ubel\nUebel\nUfer\nUbel\n";
const std::string sorted = "apfel\nApfel\nUbel\n\\\"Ubel\nUebel\nUfer\nZebra\n1900\n";

TEST(Run, UsageBannerWhenNoFileNameIsLeft) {
    // Stops the test at once if the fixture is not 1584 bytes long. Otherwise an empty banner
    // would make each run below fail with a misleading difference.
    ASSERT_EQ(usage_banner.size(), 22u * 72u) << "the banner fixture is missing or damaged";
    scratch_directory directory;
    // No arguments at all, one option, and repeated options in both letter cases: none of them
    // supplies a file name, so each run must end with the banner and status 1.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"-K"}, {"-k", "-K", "-k"}}) {
        binary_result result = run_binary(directory, arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standard_output, usage_banner);
    }
}

TEST(Run, UnknownOptionsAreReportedInOrder) {
    struct option_case {
        // The reported list is the subset of arguments the program must reject, in command line
        // order. "-K" is a known option and is absent from it, while "-KK" and "-K1" show that
        // only the exact spelling counts.
        std::vector<std::string> arguments;
        std::vector<std::string> reported;
    };
    const std::vector<option_case> cases = {
        {{"-x"}, {"-x"}},
        {{"-x", "in.mvt", "-y"}, {"-x", "-y"}},
        {{"-"}, {"-"}},
        {{"--", "-KK", "-K1", "-K", "in.mvt"}, {"--", "-KK", "-K1"}},
        // Unknown options come before counting the names.
        {{"a", "b", "c", "-q"}, {"-q"}},
    };
    scratch_directory directory;
    directory.write("in.mvt", unsorted);
    for (const option_case& test : cases) {
        std::string expected;
        // One message per rejected option, joined without anything between. For "-x in.mvt -y"
        // that is two messages and no sorted text, although in.mvt exists and could be read.
        for (const std::string& option : test.reported)
            expected += "\n %%  *** BREAK: Get unknown option \"" + option + "\"!\n";
        binary_result result = run_binary(directory, test.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.standard_output, expected);
    }
}

TEST(Run, RefusedNames) {
    scratch_directory directory;
    directory.write("in.mvt", unsorted);

    binary_result same = run_binary(directory, {"in.mvt", "in.mvt"});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.standard_output, "\n %%  Quelle und Ziel d\"urfen nicht identisch sein.\n");
    // Reading the input back shows that the refusal came before the file was opened for writing,
    // which would have emptied it.
    EXPECT_EQ(directory.read("in.mvt"), unsorted);

    binary_result many = run_binary(directory, {"in.mvt", "a.phy", "b.phy"});
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.standard_output, "\n %%  Zu viele Argumente.\n");
    // Too many names must be noticed before any output is created.
    EXPECT_FALSE(directory.holds("a.phy"));
}

TEST(Run, FilesThatCannotBeOpened) {
    scratch_directory directory;
    directory.write("in.mvt", unsorted);

    binary_result missing = run_binary(directory, {"missing.mvt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.standard_output, "\n %%  \"missing.mvt\" kann nicht gelesen werden.\n");

    // The output is opened before the input is tested, and stays empty.
    binary_result missing_with_output = run_binary(directory, {"missing.mvt", "out.phy"});
    EXPECT_EQ(missing_with_output.status, 1);
    EXPECT_EQ(missing_with_output.standard_output,
              "\n %%  \"missing.mvt\" kann nicht gelesen werden.\n");
    // An absent file also reads as an empty string, so this check is needed to prove that the file
    // was made.
    EXPECT_TRUE(directory.holds("out.phy"));
    EXPECT_EQ(directory.read("out.phy"), "");

    // The folder no/such does not exist in the scratch directory, so the output cannot be created
    // there.
    const std::string refused =
        "\n %%  Betriebsystem verhindert Ausgabe in \"no/such/dir.phy\".\n"
        " %%  Gegebenenfalls Schutz gegen \"Uberschreiben entfernen.\n";
    binary_result no_directory = run_binary(directory, {"in.mvt", "no/such/dir.phy"});
    EXPECT_EQ(no_directory.status, 1);
    EXPECT_EQ(no_directory.standard_output, refused);

    // Both fail: only the input is reported.
    binary_result both = run_binary(directory, {"missing.mvt", "no/such/dir.phy"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.standard_output, "\n %%  \"missing.mvt\" kann nicht gelesen werden.\n");
}

TEST(Run, SortsToStandardOutputBehindTheProgressLines) {
    scratch_directory directory;
    directory.write("buch.mvt", unsorted);
    binary_result result = run_binary(directory, {"buch.mvt"});
    EXPECT_EQ(result.status, 0);
    // Progress lines and sorted text share one stream here, and their order is part of the
    // expectation.
    EXPECT_EQ(result.standard_output, progress("buch.mvt", false, "") + sorted);
    EXPECT_EQ(result.standard_error, "");
}

TEST(Run, SortsIntoTheNamedFile) {
    scratch_directory directory;
    directory.write("buch.mvt", unsorted);
    // The file exists beforehand with other contents, so the comparison below also proves that
    // they are replaced and not appended to.
    directory.write("buch.phy", "old contents\n");
    binary_result result = run_binary(directory, {"buch.mvt", "buch.phy"});
    EXPECT_EQ(result.status, 0);
    // With a named output the sorted text must not appear on standard output as well.
    EXPECT_EQ(result.standard_output, progress("buch.mvt", false, "buch.phy"));
    EXPECT_EQ(directory.read("buch.phy"), sorted);
    EXPECT_EQ(directory.read("buch.mvt"), unsorted);
}

TEST(Run, InputWithoutKeptLines) {
    scratch_directory directory;
    // The only line is an \indexentry, which is dropped, so nothing is left to sort. That is a
    // success with an empty output, not an error.
    directory.write("index.mvt", "\\indexentry{a}{1}\n");
    binary_result to_file = run_binary(directory, {"-K", "index.mvt", "out.phy"});
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(to_file.standard_output, progress("index.mvt", true, "out.phy"));
    EXPECT_TRUE(directory.holds("out.phy"));
    EXPECT_EQ(directory.read("out.phy"), "");

    directory.write("empty.mvt", "");
    binary_result to_standard = run_binary(directory, {"empty.mvt"});
    EXPECT_EQ(to_standard.status, 0);
    EXPECT_EQ(to_standard.standard_output, progress("empty.mvt", false, ""));
}

TEST(Run, CapacityOfTenThousandLines) {
    std::string lines;
    // The file has 20,000 lines, but only the 10,000 "line" entries are kept. The run succeeds
    // only if dropped lines do not count towards the limit.
    for (int i = 0; i < 10000; ++i) lines += "\\indexentry{x}{1}\nline\n";
    scratch_directory directory;
    directory.write("full.mvt", lines);
    // One more kept line, the 10,001st, crosses the limit.
    directory.write("over.mvt", lines + "one more\n");

    binary_result full = run_binary(directory, {"full.mvt", "full.phy"});
    EXPECT_EQ(full.status, 0);
    std::string expected;
    for (int i = 0; i < 10000; ++i) expected += "line\n";
    EXPECT_EQ(directory.read("full.phy"), expected);

    binary_result over = run_binary(directory, {"over.mvt", "over.phy"});
    EXPECT_EQ(over.status, 1);
    // The message stands alone: no progress lines come before it, so the size has to be known
    // before they are printed.
    EXPECT_EQ(over.standard_output, "Fehler: Datei zu gross.\n");
    EXPECT_EQ(directory.read("over.phy"), "");

    binary_result over_to_standard = run_binary(directory, {"over.mvt"});
    EXPECT_EQ(over_to_standard.status, 1);
    EXPECT_EQ(over_to_standard.standard_output, "Fehler: Datei zu gross.\n");
}

TEST(Run, LongLinesAndLineEnds) {
    // 3001 bytes in one line, to catch a fixed line buffer that would cut or split it.
    const std::string long_line = "b" + std::string(3000, 'x');
    scratch_directory directory;
    // Five lines: three end in CR LF, "c\rd" has a CR in its middle, and "last\r" ends the file
    // without a newline. That last CR is therefore data, and the output adds the missing newline
    // behind it.
    directory.write("in.mvt", long_line + "\r\na\r\n\\indexentry{a}{1}\r\nc\rd\nlast\r");
    binary_result result = run_binary(directory, {"in.mvt", "out.phy"});
    EXPECT_EQ(result.status, 0);
    // A CR before a newline is part of the line end; any other stays.
    EXPECT_EQ(directory.read("out.phy"), "a\n" + long_line + "\nc\rd\nlast\r\n");
}

TEST(Run, OneFileUnderTwoNamesIsRefused) {
    scratch_directory directory;
    directory.write("x.mvt", unsorted);
    // Comparing names would miss these two. The hard link is a second name for the same file, and
    // the symbolic link's target is resolved relative to the folder the link is in.
    std::filesystem::create_hard_link(directory.path() / "x.mvt", directory.path() / "hard.phy");
    std::filesystem::create_symlink("x.mvt", directory.path() / "soft.phy");
    // The last spelling relies on the scratch directory itself being called "work".
    for (std::string other : {"./x.mvt", "hard.phy", "soft.phy", "../work/x.mvt"}) {
        binary_result result = run_binary(directory, {"x.mvt", other});
        EXPECT_EQ(result.status, 1) << other;
        EXPECT_EQ(result.standard_output, "\n %%  Quelle und Ziel d\"urfen nicht identisch sein.\n")
            << other;
        EXPECT_EQ(directory.read("x.mvt"), unsorted) << other;
    }
    // The other way round, too.
    binary_result reversed = run_binary(directory, {"soft.phy", "x.mvt"});
    EXPECT_EQ(reversed.status, 1);
    EXPECT_EQ(directory.read("x.mvt"), unsorted);
}

TEST(Run, InputThatCannotBeRead) {
    scratch_directory directory;
    // On Linux a folder can be opened for reading and only the read itself fails, so a successful
    // open does not prove that the input is usable.
    std::filesystem::create_directory(directory.path() / "folder.mvt");
    binary_result result = run_binary(directory, {"folder.mvt", "out.phy"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standard_output, "\n %%  \"folder.mvt\" kann nicht gelesen werden.\n");
    EXPECT_EQ(directory.read("out.phy"), "");
}

TEST(Run, WriteErrorsAreFailures) {
    scratch_directory directory;
    directory.write("in.mvt", unsorted);

    // Writes to /dev/full fail with "no space left" although opening it succeeds. The progress
    // lines are therefore already out when the error is reported.
    binary_result to_file = run_binary(directory, {"in.mvt", "/dev/full"});
    EXPECT_EQ(to_file.status, 1);
    EXPECT_EQ(to_file.standard_output,
              progress("in.mvt", false, "/dev/full") +
                  "\n %%  Schreibfehler: Ausgabe in \"/dev/full\" ist unvollst\"andig.\n");

    // Standard output is the failing device here, so the message can only be checked on standard
    // error.
    binary_result to_standard =
        run_binary(directory, {"in.mvt"}, {.standard_output_to = "/dev/full", .shell_prefix = ""});
    EXPECT_EQ(to_standard.status, 1);
    EXPECT_EQ(to_standard.standard_error,
              "\n %%  Schreibfehler: Ausgabe auf die Standard-Ausgabe ist unvollst\"andig.\n");
    EXPECT_EQ(directory.read("in.mvt"), unsorted);
}

}  // namespace
