// SPDX-License-Identifier: MIT
// The ranking's work on groups that tie far beyond the first weights: each
// level of a group weighs its members on from where they stopped, so the
// characters read stay within a few times the entries' size (about once
// here).  Weighing each
// level from the start would read them once per level: the square of their
// count times their size.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "rank_entries.h"
#include "weights.h"

namespace {

using table = std::vector<std::string>;

struct work {
    std::size_t characters;
    std::size_t size;
    std::size_t levels;  // of members (member_levels)
};

// Ranks the lines and checks that their ordinals are `expected`.
work rank_and_count(const table& lines, rank_by by, const std::vector<int>& expected) {
    std::vector<std::string> texts = lines;  // a NUL follows each
    std::vector<std::span<char>> entries;
    std::size_t size = 0;
    for (std::string& text : texts) {
        entries.emplace_back(text.data(), text.size());
        size += text.size() + 1;
    }
    collation_detail::characters_weighed = 0;
    member_levels = 0;
    std::vector<int> ordinals = rank_entries(entries, by);
    EXPECT_EQ(ordinals, expected);
    return {collation_detail::characters_weighed, size, member_levels};
}

std::vector<int> in_order(std::size_t count) {
    std::vector<int> ordinals(count);
    std::iota(ordinals.begin(), ordinals.end(), 0);
    return ordinals;
}

TEST(WeighingWork, BoundedByTheSizeOnTiesThatPartOneByOne) {
    const std::size_t count = 400;
    table nested;   // each line a prefix of the next, 40 weights apart
    table marked;   // a's with one b, further on in each line; an earlier b sorts later
    table quotes;   // double quotes that never give a fresh start, one ending each
    table umlauts;  // the same under -u, where every other letter is a sort form
    table put_in;   // one text, a break in its i-th part, a brace in another: parted under -d
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        std::string variant;
        for (std::size_t part = 0; part < count; ++part) {
            variant += part == i ? "D~ie" : "Die";
            variant += part == (i * 7919) % count ? " s{ch" : " sch";
            variant += "\\\"one M\\\"ullerin {\\em Briefe} ";
        }
        put_in.push_back(variant);
        nested.push_back(line += "Meier{}Hans Die sch\"one M\"ullerin, Band");
        std::string text(40 * count + 40, 'a');
        text[40 * (count - 1 - i)] = 'b';
        marked.push_back(text);
        quotes.push_back(std::string(40 * i + 40, '"'));
        std::string form;
        for (std::size_t k = 0; k <= i; ++k)
            form +=
                "\xc3\xbc"
                "a\xc3\xbc"
                "a\xc3\xbc"
                "a\xc3\xbc"
                "a\xc3\xbc"
                "a";
        umlauts.push_back(form);
    }
    const std::vector<int> ordered = in_order(count);
    // The lines with one b in no order: the few members that a group's
    // first probe is guessed from agree further than the line that parts
    // next, at nearly every level.
    std::vector<int> shuffled_order = ordered;
    std::shuffle(shuffled_order.begin(), shuffled_order.end(), std::mt19937(11));
    table shuffled;
    for (int i : shuffled_order) shuffled.push_back(marked[i]);
    const struct {
        const char* name;
        const table& lines;
        rank_by by;
        const std::vector<int>& expected;
    } cases[] = {
        {"nested prefixes", nested, rank_by::plain, ordered},
        {"nested prefixes under -u", nested, rank_by::utf8, ordered},
        {"one b at 40 i", marked, rank_by::plain, ordered},
        {"one b at 40 i under -u", marked, rank_by::utf8, ordered},
        {"one b at 40 i, shuffled", shuffled, rank_by::plain, shuffled_order},
        {"one b at 40 i, shuffled, under -u", shuffled, rank_by::utf8, shuffled_order},
        {"double quotes", quotes, rank_by::plain, ordered},
        {"umlauts under -u", umlauts, rank_by::utf8, ordered},
        {"nested prefixes under -d", nested, rank_by::reading, ordered},
        {"one b at 40 i under -d", marked, rank_by::reading, ordered},
        {"markup put in under -d", put_in, rank_by::reading, ordered},
    };
    for (const auto& test : cases) {
        work counted = rank_and_count(test.lines, test.by, test.expected);
        EXPECT_LE(counted.characters, 3 * counted.size)
            << test.name << ": " << counted.characters << " characters for " << counted.size;
    }
}

// Lines each the beginning of the next are parted in one level from the
// longest: under -d by where each parts from it, by bytes and under -u
// where each ends on the walk with it.  And under -d one text with its umlauts and sharp s written
// in several notations at random, the i-th line with «Strasse» or «Strase» at nine places as the
// bits of i say, is walked about once: each level that parts a group from a lead walks each member
// on from where it stopped, and a group whose heads part nothing after a parting is parted again at
// once.  Both read each character about once; what the parting saves is levels, at each of which
// every member of a group is weighed or walked.
TEST(WeighingWork, ReadingPartsAtOnce) {
    const std::size_t count = 400;
    table nested;
    std::string line;
    for (std::size_t i = 0; i < count; ++i)
        nested.push_back(line += "Meier{}Hans Die sch\"one M\"ullerin, Band");
    std::mt19937 random(7);
    const std::vector<std::string> umlauts = {"\\\"u", "\"u", "ue", "\\\"{u}", "\xc3\xbc"};
    const std::vector<std::string> sharp = {"\"s", "\\ss{}", "ss", "\xc3\x9f"};
    table notations;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text = "{{M" + umlauts[random() % umlauts.size()] + "ller}{Hans}}{";
        for (int word = 0; word < 150; ++word) {
            const int bit = 8 - word / 16;
            if (word % 16 == 15 && bit >= 0)
                text += (i >> bit) % 2 ? "Stra" + sharp[random() % sharp.size()] + "e " : "Strase ";
            else
                text += "Tr" + umlauts[random() % umlauts.size()] + "me ";
            if (word % 40 == 20) text += random() % 2 ? "{\\em Brief} " : "Brief ";
        }
        notations.push_back(text + "}");
    }
    // Levels of members: heads at every level would weigh the nested lines
    // for about count * count / 2 of them, the notations for about 9 each.
    const struct {
        const char* name;
        const table& lines;
        rank_by by;
        std::size_t levels_each;
    } cases[] = {
        {"nested prefixes", nested, rank_by::reading, 2},
        {"nested prefixes by bytes", nested, rank_by::plain, 2},
        {"nested prefixes under -u", nested, rank_by::utf8, 2},
        {"notations at random", notations, rank_by::reading, 7},
    };
    for (const auto& test : cases) {
        work counted = rank_and_count(test.lines, test.by, in_order(count));
        EXPECT_LE(counted.characters, 3 * counted.size / 2)
            << test.name << ": " << counted.characters << " characters for " << counted.size;
        EXPECT_LE(counted.levels, test.levels_each * count)
            << test.name << ": " << counted.levels << " levels of members";
    }
}

// Lines of m's that part one by one along a shared walk, each where it has
// a mark: a c (below m) or an x (above), both sides mixed along the walk;
// one, two or three lines part at each place and then differ only near
// their end.  Each line that parts is set apart with the next weights of
// its own, so that the lines are not weighed again at every place where
// one parts: heads at every level would weigh them for about count * count
// / 2 levels of members.
TEST(WeighingWork, LinesSetApartWhereTheyPart) {
    const std::size_t places = 200;
    const std::size_t length = 40 * places + 80;
    table below;  // in order: the c further on, the higher
    table above;  // in order: the x further on, the lower
    for (std::size_t place = 0; place < places; ++place) {
        const bool low = place % 3 != 1;
        for (std::size_t k = 0; k <= place % 3; ++k) {
            std::string text(length, 'm');
            text[40 * place] = low ? 'c' : 'x';
            if (k > 0) text[length - k] = 'x';  // an earlier x sorts higher
            (low ? below : above).push_back(text);
        }
    }
    table sorted = below;
    for (std::size_t i = above.size(); i-- > 0;) {
        // Within a place those that differ near the end stay in order.
        std::size_t first = i;
        while (first > 0 &&
               above[first - 1].substr(0, length - 8) == above[i].substr(0, length - 8))
            --first;
        sorted.insert(sorted.end(), above.begin() + first, above.begin() + i + 1);
        i = first;
    }
    std::vector<int> order = in_order(sorted.size());
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    table lines;
    for (int i : order) lines.push_back(sorted[i]);
    for (rank_by by : {rank_by::plain, rank_by::utf8, rank_by::raw_bytes}) {
        work counted = rank_and_count(lines, by, order);
        EXPECT_LE(counted.characters, 3 * counted.size) << counted.characters << " characters";
        EXPECT_LE(counted.levels, 4 * lines.size()) << counted.levels << " levels of members";
    }
}

// Text that every line shares is passed over by comparing bytes; the probe
// that finds it costs at most twice what it passes over.
TEST(WeighingWork, SharedTextAndEqualLines) {
    const std::size_t count = 1000;
    const std::string shared(5000, 'x');
    table common;
    table identical(count, shared + "y");
    for (std::size_t i = 0; i < count; ++i) common.push_back(shared + std::to_string(100000 + i));
    const struct {
        const char* name;
        const table& lines;
        std::vector<int> expected;
    } cases[] = {
        {"shared beginning", common, in_order(count)},
        {"identical lines", identical, std::vector<int>(count, 0)},
    };
    for (const auto& test : cases) {
        for (rank_by by : {rank_by::plain, rank_by::reading}) {
            work counted = rank_and_count(test.lines, by, test.expected);
            EXPECT_LE(counted.characters, 3 * counted.size) << test.name;
        }
    }
}

// Text without ASCII letters is passed over as fast: any character that
// ends where weighing can start afresh will do, a dot, a digit, a Cyrillic
// or Greek letter, not only an ASCII letter.
TEST(WeighingWork, SharedTextWithoutAsciiLetters) {
    const std::size_t count = 400;
    const struct {
        const char* name;
        std::string unit;
    } stretches[] = {
        {"dots", "."},
        {"Cyrillic", "\xd0\x9f\xd0\xbe\xd0\xbb\xd0\xbd\xd0\xbe\xd0\xb5 "},  // «Полное »
        {"Greek", "\xce\xb1\xce\xb2\xce\xb3 "},                             // «αβγ »
        {"digits", "1848"},
        {"a mixture", ". \xd0\xa2\xd0\xbe\xd0\xbc 2, \xce\xb1' 3.14 \\\"u \xc3\xbc~{x}"},
    };
    for (const auto& stretch : stretches) {
        std::string shared;
        while (shared.size() < 4000) shared += stretch.unit;
        table lines;
        for (std::size_t i = 0; i < count; ++i)
            lines.push_back(shared + "#" + std::to_string(100000 + i));
        const struct {
            rank_by by;
            const char* option;
        } weighings[] = {{rank_by::plain, ""}, {rank_by::utf8, " under -u"}};
        for (const auto& weighing : weighings) {
            work counted = rank_and_count(lines, weighing.by, in_order(count));
            EXPECT_LE(counted.characters, 3 * counted.size)
                << stretch.name << weighing.option << ": " << counted.characters
                << " characters for " << counted.size;
        }
    }
}

}  // namespace
