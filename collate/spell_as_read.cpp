// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collate/collate.h"
#include "collation_tables.h"
#include "reading_order.h"
#include "tex_accents.h"
#include "utf8_sort_form.h"

namespace collation_detail {
namespace {

// The letters that control words make, as UTF-8; \SS is set as two letters.
constexpr struct {
    std::string_view name;
    std::string_view spelled;
} letter_words[] = {
    {"ss", "\xc3\x9f"}, {"SS", "SS"},       {"ae", "\xc3\xa6"}, {"AE", "\xc3\x86"},
    {"oe", "\xc5\x93"}, {"OE", "\xc5\x92"}, {"o", "\xc3\xb8"},  {"O", "\xc3\x98"},
    {"aa", "\xc3\xa5"}, {"AA", "\xc3\x85"}, {"l", "\xc5\x82"},  {"L", "\xc5\x81"},
    {"i", "\xc4\xb1"},  {"j", "\xc8\xb7"},
};

// The accents that are control words; those that are control symbols are
// their own character.
constexpr std::string_view accent_words = "vuHckrdb";
constexpr std::string_view accent_symbols = "'`^\"~=.";

const tex_accent* find_accent(char accent, char letter) {
    for (std::size_t i = 0; i < tex_accent_count; ++i)
        if (tex_accents[i].accent == accent && tex_accents[i].letter == letter)
            return &tex_accents[i];
    return nullptr;
}

const tex_accent* find_mark(char32_t mark, char letter) {
    for (std::size_t i = 0; i < tex_accent_count; ++i)
        if (tex_accents[i].mark == mark && tex_accents[i].letter == letter) return &tex_accents[i];
    return nullptr;
}

std::optional<std::string> spell_letter_word(std::string_view name) {
    for (const auto& word : letter_words)
        if (word.name == name) return std::string(word.spelled);
    return std::nullopt;
}

// Whether `text` is one letter: an ASCII letter or one UTF-8 character.
bool is_one_letter(std::string_view text) {
    if (text.size() == 1) return is_ascii_letter(static_cast<unsigned char>(text[0]));
    utf8_character character = utf8_character_at(text, 0);
    return character.length > 0 && character.length == text.size();
}

struct speller {
    std::string_view text;
    int kept_depth;  // groups opened below this depth keep their braces

    unsigned char at(std::size_t position) const {
        return position < text.size() ? static_cast<unsigned char>(text[position]) : 0;
    }

    std::size_t skip_blanks(std::size_t position) const {
        while (at(position) == ' ' || at(position) == '\t') ++position;
        return position;
    }

    // The blanks after a control word, and an empty group, only end it.
    std::size_t end_of_control_word(std::size_t end) const {
        end = skip_blanks(end);
        if (at(end) == '{' && at(end + 1) == '}') end += 2;
        return end;
    }

    // The letter that an accent's argument at `position` is, inside any
    // number of braces (the dotless \i and \j as i and j), and where the
    // argument ends; nothing where it is no letter.
    std::optional<std::pair<char, std::size_t>> accent_argument(std::size_t position) const;

    // The accent `accent` on the argument that begins at `position`, as the
    // letter it makes where there is one; otherwise the accent alone, and
    // its argument is spelled as any other text.
    std::string spell_accent(char accent, std::size_t& position) const;

    // The whole text, in one pass that keeps where the open groups begin:
    // no depth of braces exhausts the stack or copies a group twice.
    std::string spell() const;
};

std::optional<std::pair<char, std::size_t>> speller::accent_argument(std::size_t position) const {
    position = skip_blanks(position);
    std::size_t braces = 0;
    while (at(position) == '{') position = skip_blanks(position + 1), ++braces;
    char letter = 0;
    if (is_ascii_letter(at(position))) {
        letter = text[position++];
    } else if (at(position) == '\\' && (at(position + 1) == 'i' || at(position + 1) == 'j') &&
               !is_ascii_letter(at(position + 2))) {
        letter = text[position + 1];
        position = braces > 0 ? skip_blanks(position + 2) : end_of_control_word(position + 2);
    } else {
        return std::nullopt;
    }
    for (; braces > 0; --braces) {
        position = skip_blanks(position);
        if (at(position) != '}') return std::nullopt;
        ++position;
    }
    return std::pair(letter, position);
}

std::string speller::spell_accent(char accent, std::size_t& position) const {
    auto argument = accent_argument(position);
    if (argument) {
        if (const tex_accent* made = find_accent(accent, argument->first)) {
            position = argument->second;
            return made->spelled;
        }
    }
    std::string spelled = "\\";
    spelled += accent;
    spelled += "{}";
    return spelled;
}

std::string speller::spell() const {
    std::string spelled;
    std::vector<std::size_t> open_groups;  // where each open group's brace is in `spelled`
    for (std::size_t position = 0; position < text.size();) {
        unsigned char c = at(position);
        if (c == '{') {
            open_groups.push_back(spelled.size());
            spelled += '{';
            ++position;
            continue;
        }
        if (c == '}') {
            ++position;
            if (open_groups.empty()) {
                spelled += '}';  // it closes nothing
                continue;
            }
            std::size_t brace = open_groups.back();
            open_groups.pop_back();
            auto depth = static_cast<int>(open_groups.size());  // where the group opened
            std::string_view inner = std::string_view(spelled).substr(brace + 1);
            if (depth >= kept_depth && (inner.empty() || is_one_letter(inner))) {
                spelled.erase(brace, 1);  // at most one letter behind it
            } else {
                spelled += '}';
            }
            continue;
        }
        if (c == '\\' && is_ascii_letter(at(position + 1))) {
            std::size_t end = position + 1;
            while (is_ascii_letter(at(end))) ++end;
            std::string_view name = text.substr(position + 1, end - position - 1);
            position = end_of_control_word(end);
            if (auto letter = spell_letter_word(name)) {
                spelled += *letter;
            } else if (name.size() == 1 && accent_words.find(name[0]) != std::string_view::npos) {
                spelled += spell_accent(name[0], position);
            } else {
                // Spelled with an empty group, which ends it however it was ended.
                spelled += '\\';
                spelled += name;
                spelled += "{}";
            }
            continue;
        }
        if (c == '\\') {
            unsigned char next = at(position + 1);
            position += next == 0 || next >= 0x80 ? 1 : 2;
            if (next != 0 &&
                accent_symbols.find(static_cast<char>(next)) != std::string_view::npos) {
                spelled += spell_accent(static_cast<char>(next), position);
            } else if (next == ' ') {
                spelled += ' ';
            } else if (next != '-') {  // a discretionary hyphen weighs nothing
                spelled += '\\';
                if (next != 0 && next < 0x80) spelled += static_cast<char>(next);
            }
            continue;
        }
        if (c == '"') {
            // babel's German shorthands.
            unsigned char next = at(position + 1);
            position += 2;
            if (takes_umlaut(next)) {
                spelled += find_accent('"', static_cast<char>(next))->spelled;
            } else if (next == 's' || next == 'z') {
                spelled += "\xc3\x9f";
            } else if (next == 'S' || next == 'Z') {
                spelled += "SS";
            } else if (next != 0 &&
                       std::string_view("eiEIcflmnprtCFLMNPRT").find(static_cast<char>(next)) !=
                           std::string_view::npos) {
                spelled += static_cast<char>(next);
            } else if (next == '=' || next == '~') {
                spelled += '-';
            } else if (next == 0 || std::string_view("-\"|").find(static_cast<char>(next)) ==
                                        std::string_view::npos) {
                spelled += '"';
                --position;  // the next character is read as it stands
            }
            continue;
        }
        if (c >= 0x80) {
            // A combining mark after an ASCII letter makes the letter with it.
            utf8_character character = utf8_character_at(text, position);
            if (character.length > 0 && !spelled.empty() &&
                is_ascii_letter(static_cast<unsigned char>(spelled.back()))) {
                if (const tex_accent* made = find_mark(character.code_point, spelled.back())) {
                    spelled.back() = made->spelled[0];
                    spelled += made->spelled + 1;
                    position += character.length;
                    continue;
                }
            }
            std::size_t length = character.length > 0 ? character.length : 1;
            spelled += text.substr(position, length);
            position += length;
            continue;
        }
        spelled += c == '\t' ? ' ' : static_cast<char>(c);
        ++position;
    }
    return spelled;  // groups that the text leaves open keep their brace
}

}  // namespace
}  // namespace collation_detail

std::string spell_as_read(std::string_view text, int kept_depth) {
    std::string whole = collation_detail::speller{text, kept_depth}.spell();
    // Runs of blanks as one, none at either end.
    std::string spelled;
    spelled.reserve(whole.size());
    for (char c : whole) {
        if (c == ' ' && (spelled.empty() || spelled.back() == ' ')) continue;
        spelled += c;
    }
    if (!spelled.empty() && spelled.back() == ' ') spelled.pop_back();
    return spelled;
}

char read_initial(std::string_view line) {
    using namespace collation_detail;
    // The first level's reading, behind a name prefix («de Gaulle» under g).
    reading_element first = read_element(line, reading_start(line), false);
    if (first.is_number) return '0';
    if (first.size == 0) return 0;
    unsigned char key = first.codes[0];
    if (key >= first_letter_key && key < first_letter_key + 26)
        return static_cast<char>('a' + (key - first_letter_key));
    return 0;
}
