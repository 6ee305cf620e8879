// SPDX-License-Identifier: MIT
// End-to-end runs of the kalmunex binary: standard output, exit status and the
// files left behind, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binary_run.h"
#include "entry_texts.h"
#include "expected_messages.h"

namespace {

const std::string usage_banner = read_file(KALMUNEX_FIXTURES "/usage_banner.txt");

// One index entry, which is not kept, and words that differ by case, by the spelling of an umlaut,
// or by starting with a digit.
const std::string unsorted =
    "Zebra\n\\indexentry{Zebra}{1}\napfel\nApfel\n1900\n\\\"Ubel\nUebel\nUfer\nUbel\n";
// \"Ubel weighs as Uebel, so both stand behind Ubel (b before e) and before Ufer (e before f). A
// small letter goes before its capital, and digits follow the letters, which puts 1900 last.
const std::string sorted = "apfel\nApfel\nUbel\n\\\"Ubel\nUebel\nUfer\nZebra\n1900\n";

// `line` brings its own line end; nothing is put between the copies.
std::string lines_of(const std::string& line, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += line;
    return lines;
}

// Raw UTF-8 as pdflatex writes it, with a hidden key and a repeated author.
const std::string utf8_books =
    "{{Öhler}{Anna}}{Reisen}\n"
    "{{Müller}{Wilhelm}}{Winterreise}\n"
    "\\indexentry{Müller}{1}\n"
    "{{Abel}{Niels}}{Briefe}\n"
    "{{{Maier}@Mayer}{Hans}}{Chronik}\n"
    "{{M\\\"uller}{Wilhelm}}{Balladen}\n"
    "{{Maler}{Hans}}{Bilder}\n";
// Both spellings of Müller weigh as Mueller, so the titles decide and Balladen comes before
// Winterreise. The key Maier puts Mayer ahead of Maler (i before l), and the output shows the line
// without its key. Öhler weighs as Oehler and goes last.
const std::string utf8_sorted =
    "{{Abel}{Niels}}{Briefe}\n"
    "{{Mayer}{Hans}}{Chronik}\n"
    "{{Maler}{Hans}}{Bilder}\n"
    "{{M\\\"uller}{Wilhelm}}{Balladen}\n"
    "{{Müller}{Wilhelm}}{Winterreise}\n"
    "{{Öhler}{Anna}}{Reisen}\n";
// Without -u the bytes of «Ö» and «ü» rank below everything.
const std::string utf8_sorted_as_bytes =
    "{{Öhler}{Anna}}{Reisen}\n"
    "{{Abel}{Niels}}{Briefe}\n"
    "{{Müller}{Wilhelm}}{Winterreise}\n"
    "{{Mayer}{Hans}}{Chronik}\n"
    "{{Maler}{Hans}}{Bilder}\n"
    "{{M\\\"uller}{Wilhelm}}{Balladen}\n";

// 20000 lines of which 10000 are kept, so the cases built on it show that index entries do not
// count towards the limit.
const std::string full_table = lines_of("\\indexentry{x}{1}\nline\n", 10000);
const std::string long_line = "b" + std::string(3000, 'x');

using files = std::vector<std::pair<std::string, std::string>>;  // a name ending in '/': a folder
using expected_files = std::vector<std::pair<std::string, std::optional<std::string>>>;

// One run of the binary in a directory of its own. Standard error has no field because it must be
// empty in each of these cases.
struct run_case {
    const char* what;
    std::vector<std::string> arguments;
    // Written before the run, in this order; a name left out here is missing when the binary
    // starts.
    files before;
    int status;
    std::string standard_output;
    // Only the names listed are looked at, so an empty list says nothing about the files left
    // behind.
    expected_files after;  // nullopt: the file is absent
};

// The failures also fix which complaint wins: an unknown option comes before too many names, and
// an unreadable input before a refused output. Failed runs in this table print their message with
// no progress lines, while runs that succeed print those first and then, without an output name,
// the sorted lines. In the last case "last\r" has no newline behind it, so its CR is text and the
// run adds the line end.
const std::vector<run_case> run_cases = {
    {"no file name", {}, {}, 1, usage_banner, {}},
    {"only -K", {"-K"}, {}, 1, usage_banner, {}},
    {"only options", {"-k", "-K", "-k"}, {}, 1, usage_banner, {}},

    {"only -u", {"-u"}, {}, 1, usage_banner, {}},
    {"only -U and -K", {"-U", "-K", "-u"}, {}, 1, usage_banner, {}},

    {"one unknown option", {"-q"}, {{"in.mvt", unsorted}}, 1, unknown_option("-q"), {}},
    {"unknown options in order",
     {"-q", "in.mvt", "-y"},
     {{"in.mvt", unsorted}},
     1,
     unknown_option("-q") + unknown_option("-y"),
     {{"in.mvt", unsorted}}},
    {"an unknown option beside -u",
     {"-u", "-q", "in.mvt"},
     {{"in.mvt", unsorted}},
     1,
     unknown_option("-q"),
     {}},
    {"a lone minus sign", {"-", "in.mvt"}, {{"in.mvt", unsorted}}, 1, unknown_option("-"), {}},
    {"options like -K",
     {"--", "-KK", "-K1", "-K", "in.mvt"},
     {{"in.mvt", unsorted}},
     1,
     unknown_option("--") + unknown_option("-KK") + unknown_option("-K1"),
     {}},
    {"unknown options come before counting names",
     {"a", "b", "c", "-q"},
     {},
     1,
     unknown_option("-q"),
     {}},

    {"one name twice",
     {"in.mvt", "in.mvt"},
     {{"in.mvt", unsorted}},
     1,
     same_file,
     {{"in.mvt", unsorted}}},
    {"three names",
     {"in.mvt", "a.phy", "b.phy"},
     {{"in.mvt", unsorted}},
     1,
     too_many_names,
     {{"a.phy", std::nullopt}, {"b.phy", std::nullopt}}},

    {"missing input", {"missing.mvt"}, {}, 1, unreadable("missing.mvt"), {}},
    {"missing input, output named",
     {"missing.mvt", "out.phy"},
     {},
     1,
     unreadable("missing.mvt"),
     {{"out.phy", std::nullopt}}},
    {"output in a missing folder",
     {"in.mvt", "no/such/dir.phy"},
     {{"in.mvt", unsorted}},
     1,
     refused_output("no/such/dir.phy"),
     {{"in.mvt", unsorted}}},
    {"output that is a folder",
     {"in.mvt", "out.phy"},
     {{"in.mvt", unsorted}, {"out.phy/", ""}},
     1,
     refused_output("out.phy"),
     {{"in.mvt", unsorted}}},
    {"both fail: only the input is reported",
     {"missing.mvt", "no/such/dir.phy"},
     {},
     1,
     unreadable("missing.mvt"),
     {}},
    {"input that is a folder",
     {"folder.mvt", "out.phy"},
     {{"folder.mvt/", ""}},
     1,
     unreadable("folder.mvt"),
     {{"out.phy", std::nullopt}}},

    {"to standard output, behind the progress lines",
     {"buch.mvt"},
     {{"buch.mvt", unsorted}},
     0,
     progress_lines("buch.mvt", false, "") + sorted,
     {{"buch.mvt", unsorted}}},
    {"into the named file",
     {"buch.mvt", "buch.phy"},
     {{"buch.mvt", unsorted}, {"buch.phy", "old contents\n"}},
     0,
     progress_lines("buch.mvt", false, "buch.phy"),
     {{"buch.phy", sorted}, {"buch.mvt", unsorted}}},
    {"no kept lines, into a file",
     {"-K", "index.mvt", "out.phy"},
     {{"index.mvt", "\\indexentry{a}{1}\n"}},
     0,
     progress_lines("index.mvt", true, "out.phy"),
     {{"out.phy", ""}}},
    {"an empty input",
     {"empty.mvt"},
     {{"empty.mvt", ""}},
     0,
     progress_lines("empty.mvt", false, ""),
     {}},

    {"-u weighs UTF-8 letters as their transliteration",
     {"utf8.mvt", "-u", "out.phy"},
     {{"utf8.mvt", utf8_books}},
     0,
     progress_lines("utf8.mvt", false, "out.phy"),
     {{"out.phy", utf8_sorted}, {"utf8.mvt", utf8_books}}},
    {"-U and -K: authors are compared by their bytes",
     {"-K", "utf8.mvt", "-U"},
     {{"utf8.mvt", utf8_books}},
     0,
     progress_lines("utf8.mvt", true, "") + "{{Abel}{Niels}}{Briefe}\n"
                                            "{{Mayer}{Hans}}{Chronik}\n"
                                            "{{Maler}{Hans}}{Bilder}\n"
                                            "{{M\\\"uller}{Wilhelm}}{Balladen}\n"
                                            "{{Müller}{Wilhelm}}{Winterreise}\n"
                                            "{{Öhler}{Anna}}{Reisen}\n",
     {}},
    // «{{Mai}{Karl}}» weighs as «MaiKarl» letter by letter, after «MaierHans»;
    // read field by field, «Mai» comes first.
    {"letter by letter without -d",
     {"names.mvt"},
     {{"names.mvt", "{{Mai}{Karl}}\n{{Maier}{Hans}}\n"}},
     0,
     progress_lines("names.mvt", false, "") + "{{Maier}{Hans}}\n{{Mai}{Karl}}\n",
     {}},
    {"-d sorts as a German reader expects",
     {"-d", "names.mvt"},
     {{"names.mvt", "{{Maier}{Hans}}\n{{Mai}{Karl}}\n"}},
     0,
     progress_lines("names.mvt", false, "") + "{{Mai}{Karl}}\n{{Maier}{Hans}}\n",
     {}},
    {"-D is -d",
     {"names.mvt", "-D", "out.phy"},
     {{"names.mvt", "{{Maier}{Hans}}\n{{Mai}{Karl}}\n"}},
     0,
     progress_lines("names.mvt", false, "out.phy"),
     {{"out.phy", "{{Mai}{Karl}}\n{{Maier}{Hans}}\n"}}},
    {"without -u raw UTF-8 letters sort first",
     {"utf8.mvt", "out.phy"},
     {{"utf8.mvt", utf8_books}},
     0,
     progress_lines("utf8.mvt", false, "out.phy"),
     {{"out.phy", utf8_sorted_as_bytes}}},

    {"exactly 10000 lines",
     {"full.mvt", "full.phy"},
     {{"full.mvt", full_table}},
     0,
     progress_lines("full.mvt", false, "full.phy"),
     {{"full.phy", lines_of("line\n", 10000)}}},
    {"one line more",
     {"over.mvt", "over.phy"},
     {{"over.mvt", full_table + "one more\n"}},
     1,
     too_large,
     {{"over.phy", std::nullopt}}},
    {"one line more, to standard output",
     {"over.mvt"},
     {{"over.mvt", full_table + "one more\n"}},
     1,
     too_large,
     {}},

    {"long lines and line ends",
     {"in.mvt", "out.phy"},
     {{"in.mvt", long_line + "\r\na\r\n\\indexentry{a}{1}\r\nc\rd\nlast\r"}},
     0,
     progress_lines("in.mvt", false, "out.phy"),
     // A CR before a newline is part of the line end; any other stays.
     {{"out.phy", "a\n" + long_line + "\nc\rd\nlast\r\n"}}},
};

TEST(Run, Cases) {
    // The checks are EXPECT, so one wrong case does not hide those after it; `what` names the case
    // in each message.
    for (const run_case& test : run_cases) {
        scratch_directory directory;
        for (const auto& [name, bytes] : test.before) directory.write(name, bytes);
        binary_result result = run_binary(directory, test.arguments);
        EXPECT_EQ(result.status, test.status) << test.what;
        EXPECT_EQ(result.standard_output, test.standard_output) << test.what;
        EXPECT_EQ(result.standard_error, "") << test.what;
        for (const auto& [name, bytes] : test.after) {
            // No expected bytes means that the file must not exist, so there is nothing to read
            // and the loop goes on to the next name.
            if (!bytes) {
                EXPECT_FALSE(directory.holds(name)) << test.what << ": " << name;
                continue;
            }
            // Tested apart from the contents, so the report tells a missing file from a wrong one.
            EXPECT_TRUE(directory.holds(name)) << test.what << ": " << name;
            // A mismatch names the file only; EXPECT_EQ would print both texts, which run to 10000
            // lines in the largest case.
            EXPECT_TRUE(directory.read(name) == *bytes) << test.what << ": " << name;
        }
    }
}

// A failed run leaves an existing output exactly as it was.
TEST(Run, FailuresLeaveTheOutputAsItWas) {
    const std::string old_output = "{{Alt}{Text}}{1}\n";
    // No status field: each of these runs has to end with 1.
    struct failure_case {
        const char* what;
        std::vector<std::string> arguments;
        files before;
        std::string standard_output;
    };
    const std::vector<failure_case> cases = {
        {"missing input", {"missing.mvt", "out.phy"}, {}, unreadable("missing.mvt")},
        {"input that is a folder",
         {"-K", "folder.mvt", "out.phy"},
         {{"folder.mvt/", ""}},
         unreadable("folder.mvt")},
        {"one line more", {"over.mvt", "out.phy"}, {{"over.mvt", full_table + "x\n"}}, too_large},
        {"unknown option",
         {"in.mvt", "out.phy", "-q"},
         {{"in.mvt", unsorted}},
         unknown_option("-q")},
    };
    for (const failure_case& test : cases) {
        scratch_directory directory;
        // The output exists before the run starts, so a run that opened and emptied it before
        // finding its fault would be caught below.
        directory.write("out.phy", old_output);
        for (const auto& [name, bytes] : test.before) directory.write(name, bytes);
        binary_result result = run_binary(directory, test.arguments);
        EXPECT_EQ(result.status, 1) << test.what;
        EXPECT_EQ(result.standard_output, test.standard_output) << test.what;
        EXPECT_EQ(directory.read("out.phy"), old_output) << test.what;
        // Nothing else is left behind.
        std::size_t files_left = 0;
        // Counts the entries of the directory itself; a folder counts as one, and the loop
        // variable is not needed.
        for ([[maybe_unused]] const auto& file :
             std::filesystem::directory_iterator(directory.path()))
            ++files_left;
        // out.phy and what the case wrote before the run. For the missing input that is 1 + 0, for
        // the others 1 + 1; a temporary file left by the failed run would make it one more.
        EXPECT_EQ(files_left, 1 + test.before.size()) << test.what;
    }
}

// LaTeX writes the entry file anew while an earlier run may still be writing
// its sorted lines: the run keeps the text it read.  The first byte on the
// pipe comes only after the whole input was read, and the pipe holds far
// less than the rest, so the input is cut short while the run still has
// most of its lines to write.
TEST(Run, AnInputCutShortDuringTheRunKeepsWhatWasRead) {
    bibliography big = make_bibliography(5000, 200, 'x');
    scratch_directory directory;
    directory.write("in.mvt", big.unsorted);
    const std::filesystem::path pipe = directory.path() / "sorted";
    // The pipe has to exist before the binary is started with it as its standard output; otherwise
    // an ordinary file could be created under that name.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    // Started without waiting for its end, as the test must act while it runs. It also comes
    // before the open below: opening a pipe for reading blocks until some process opens it for
    // writing.
    int child = start_binary(directory, {"in.mvt"}, pipe.string());
    int reading = open(pipe.c_str(), O_RDONLY);
    ASSERT_GE(reading, 0);
    std::string received(1, '\0');
    // Blocks until the run prints something. Taking a single byte leaves the pipe practically
    // full, so the run stays held up in its writing.
    ASSERT_EQ(read(reading, received.data(), 1), 1);
    std::filesystem::resize_file(directory.path() / "in.mvt", 0);
    char block[1 << 16];
    // read gives 0 once the writer has closed its end, which ends the loop, as does an error with
    // -1. Each block is added behind the byte already received.
    for (ssize_t got; (got = read(reading, block, sizeof block)) > 0;)
        received.append(block, static_cast<std::size_t>(got));
    close(reading);
    // Only after the pipe was read to its end: waiting earlier would hang, since the run cannot
    // finish while its output has no room.
    int raw = wait_for(child);

    // The raw wait status also shows a death by signal, for instance SIGBUS when a mapped file is
    // touched behind its new end. WEXITSTATUS means something only if WIFEXITED holds, hence the
    // order of the two.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "wait status " << raw;
    // The whole output is compared, both the part written before the cut and the part written
    // after it.
    EXPECT_TRUE(received == progress_lines("in.mvt", false, "") + big.sorted);
}

TEST(Run, TheBannerFixtureIsWhole) {
    // 22 times 72 is 1584 bytes. The usage cases take their expected text from this same fixture,
    // so its size is tested on its own; the factors are unsigned to match the type of size().
    ASSERT_EQ(usage_banner.size(), 22u * 72u) << "the banner fixture is missing or damaged";
}

// Small output fails at the final flush; output of several write blocks fails
// while it is written, which only the stream's error flag tells.
TEST(Run, WriteErrorsAreFailures) {
    std::string large;
    // Each line has 108 to 111 bytes, about 220 KB together, against fewer than 100 bytes in
    // `unsorted`.
    for (int i = 0; i < 2000; ++i)
        large += "Zeile " + std::to_string(i) + std::string(100, 'w') + "\n";
    for (const std::string& input : {unsorted, large}) {
        scratch_directory directory;
        directory.write("in.mvt", input);

        // /dev/full can be opened, but writing to it fails as on a full disk. Standard output
        // still works here, so the progress lines and the complaint both arrive there.
        binary_result to_file = run_binary(directory, {"in.mvt", "/dev/full"});
        EXPECT_EQ(to_file.status, 1) << input.size();
        EXPECT_EQ(to_file.standard_output,
                  progress_lines("in.mvt", false, "/dev/full") + file_incomplete("/dev/full"));

        // Now standard output is the device that fails, so the complaint has to come on standard
        // error.
        binary_result to_standard =
            run_binary(directory, {"in.mvt"},
                       {.standard_output_to = "/dev/full", .shell_prefix = "", .wrapper = ""});
        EXPECT_EQ(to_standard.status, 1) << input.size();
        EXPECT_EQ(to_standard.standard_error, standard_output_incomplete);
        // Tested after both runs: neither failed write may have touched the input.
        EXPECT_TRUE(directory.read("in.mvt") == input);
    }
}

}  // namespace
