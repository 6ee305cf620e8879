// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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

// A byte's membership of a few characters, looked up, for the tests made at
// every control symbol.
using byte_set = std::array<bool, 256>;
constexpr byte_set make_byte_set(std::string_view members) {
    byte_set set{};
    for (char member : members) set[static_cast<unsigned char>(member)] = true;
    return set;
}
constexpr byte_set accent_symbol_set = make_byte_set(accent_symbols);
// The letters that babel's shorthand «"x» leaves as they are.
constexpr byte_set shorthand_letters = make_byte_set("eiEIcflmnprtCFLMNPRT");

// For each accent and ASCII letter, one more than where the table holds the
// letter they make, 0 where it holds none: looked up for every accent read.
using accent_index = std::array<std::uint16_t, 128 * 128>;
const accent_index& accents_by_letter() {
    static const accent_index index = [] {
        accent_index made{};
        for (std::size_t i = tex_accent_count; i-- > 0;) {
            auto accent = static_cast<unsigned char>(tex_accents[i].accent);
            auto letter = static_cast<unsigned char>(tex_accents[i].letter);
            if (accent < 128 && letter < 128)
                made[accent * 128 + letter] = static_cast<std::uint16_t>(i + 1);
        }
        return made;
    }();
    return index;
}

const tex_accent* find_accent(char accent, char letter) {
    auto a = static_cast<unsigned char>(accent);
    auto l = static_cast<unsigned char>(letter);
    if (a >= 128 || l >= 128) return nullptr;
    std::uint16_t at = accents_by_letter()[a * 128 + l];
    return at == 0 ? nullptr : &tex_accents[at - 1];
}

// The table is sorted by mark and letter.
const tex_accent* find_mark(char32_t mark, char letter) {
    const tex_accent* end = tex_accents + tex_accent_count;
    const tex_accent* found =
        std::lower_bound(tex_accents, end, std::pair(mark, letter),
                         [](const tex_accent& entry, const std::pair<char32_t, char>& key) {
                             return std::pair(entry.mark, entry.letter) < key;
                         });
    return found != end && found->mark == mark && found->letter == letter ? found : nullptr;
}

std::optional<std::string_view> spell_letter_word(std::string_view name) {
    for (const auto& word : letter_words)
        if (word.name == name) return word.spelled;
    return std::nullopt;
}

// Whether `text` is one letter: an ASCII letter or one UTF-8 character.
bool is_one_letter(std::string_view text) {
    if (text.size() == 1) return is_ascii_letter(static_cast<unsigned char>(text[0]));
    utf8_character character = utf8_character_at(text, 0);
    return character.length > 0 && character.length == text.size();
}

// How the spelling takes each byte: as it stands, as a blank (the blank
// and the tab), or read apart (the braces, the backslash, the double quote
// and the bytes from 128 up).
enum byte_kind : unsigned char { byte_as_is, byte_blank, byte_apart };
constexpr std::array<byte_kind, 256> byte_kinds = [] {
    std::array<byte_kind, 256> kinds{};
    for (int byte = 128; byte < 256; ++byte) kinds[byte] = byte_apart;
    for (unsigned char byte : {'{', '}', '\\', '"'}) kinds[byte] = byte_apart;
    kinds[' '] = kinds['\t'] = byte_blank;
    return kinds;
}();

// The spelling as it is written: room enough for the most a text can make,
// each control word of one letter becoming four characters, so that no
// write looks for room.  A blank is not written behind a blank or at the
// start, so that runs of blanks are one blank as they come.
class spelling {
   public:
    explicit spelling(std::size_t text_size) : text_(2 * text_size + 8, '\0') {}

    std::size_t size() const { return size_; }
    char back() const { return text_[size_ - 1]; }
    std::string_view from(std::size_t position) const {
        return std::string_view(text_.data() + position, size_ - position);
    }

    void put(char c) { text_[size_++] = c; }
    void put(std::string_view text) {
        std::memcpy(text_.data() + size_, text.data(), text.size());
        size_ += text.size();
    }
    void put_blank() {
        if (size_ != 0 && text_[size_ - 1] != ' ') text_[size_++] = ' ';
    }
    void set_back(char c) { text_[size_ - 1] = c; }
    // Takes out the character at `position`, which only a few follow.
    void erase(std::size_t position) {
        std::memmove(text_.data() + position, text_.data() + position + 1, size_ - position - 1);
        --size_;
    }

    // Writes the bytes of `text` from `position` on that stand as they are
    // and the blanks, up to the next byte to be read apart or the end, and
    // moves `position` there.  No branch but the loop's, and the last byte
    // written is held, not read back: markup of blanks and signs between
    // letters costs no misjudged jump and waits for no store.
    void put_plain_run(std::string_view text, std::size_t& position) {
        char* const out = text_.data();
        const char* const in = text.data();
        const std::size_t end = text.size();
        std::size_t size = size_;  // held apart from the stores, which could alias it
        char last = size != 0 ? out[size - 1] : ' ';  // no blank at the start
        std::size_t at = position;
        for (; at < end; ++at) {
            auto c = static_cast<unsigned char>(in[at]);
            const byte_kind kind = byte_kinds[c];
            if (kind == byte_apart) break;
            const bool blank = kind == byte_blank;
            const char written = blank ? ' ' : static_cast<char>(c);
            const bool kept = !blank | (last != ' ');
            out[size] = written;
            size += kept;
            last = written;
        }
        size_ = size;
        position = at;
    }

    // The text, without a blank at its end.
    std::string take() {
        if (size_ != 0 && text_[size_ - 1] == ' ') --size_;
        text_.resize(size_);
        return std::move(text_);
    }

   private:
    std::string text_;
    std::size_t size_ = 0;
};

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
    void spell_accent(char accent, std::size_t& position, spelling& spelled) const;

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

void speller::spell_accent(char accent, std::size_t& position, spelling& spelled) const {
    auto argument = accent_argument(position);
    if (argument) {
        if (const tex_accent* made = find_accent(accent, argument->first)) {
            position = argument->second;
            spelled.put(made->spelled);
            return;
        }
    }
    spelled.put('\\');
    spelled.put(accent);
    spelled.put("{}");
}

std::string speller::spell() const {
    spelling spelled(text.size());
    std::vector<std::size_t> open_groups;  // where each open group's brace is in `spelled`
    for (std::size_t position = 0; position < text.size();) {
        spelled.put_plain_run(text, position);
        if (position == text.size()) break;
        unsigned char c = at(position);
        if (c == '{') {
            open_groups.push_back(spelled.size());
            spelled.put('{');
            ++position;
            continue;
        }
        if (c == '}') {
            ++position;
            if (open_groups.empty()) {
                spelled.put('}');  // it closes nothing
                continue;
            }
            std::size_t brace = open_groups.back();
            open_groups.pop_back();
            auto depth = static_cast<int>(open_groups.size());  // where the group opened
            std::string_view inner = spelled.from(brace + 1);
            if (depth >= kept_depth && (inner.empty() || is_one_letter(inner))) {
                spelled.erase(brace);  // at most one letter behind it
            } else {
                spelled.put('}');
            }
            continue;
        }
        if (c == '\\' && is_ascii_letter(at(position + 1))) {
            std::size_t end = position + 1;
            while (is_ascii_letter(at(end))) ++end;
            std::string_view name = text.substr(position + 1, end - position - 1);
            position = end_of_control_word(end);
            if (auto letter = spell_letter_word(name)) {
                spelled.put(*letter);
            } else if (name.size() == 1 && accent_words.find(name[0]) != std::string_view::npos) {
                spell_accent(name[0], position, spelled);
            } else {
                // Spelled with an empty group, which ends it however it was ended.
                spelled.put('\\');
                spelled.put(name);
                spelled.put("{}");
            }
            continue;
        }
        if (c == '\\') {
            unsigned char next = at(position + 1);
            position += next == 0 || next >= 0x80 ? 1 : 2;
            if (accent_symbol_set[next]) {
                spell_accent(static_cast<char>(next), position, spelled);
            } else if (next == ' ') {
                spelled.put_blank();
            } else if (next != '-') {  // a discretionary hyphen weighs nothing
                spelled.put('\\');
                if (next != 0 && next < 0x80) spelled.put(static_cast<char>(next));
            }
            continue;
        }
        if (c == '"') {
            // babel's German shorthands.
            unsigned char next = at(position + 1);
            position += 2;
            if (takes_umlaut(next)) {
                spelled.put(find_accent('"', static_cast<char>(next))->spelled);
            } else if (next == 's' || next == 'z') {
                spelled.put("\xc3\x9f");
            } else if (next == 'S' || next == 'Z') {
                spelled.put("SS");
            } else if (shorthand_letters[next]) {
                spelled.put(static_cast<char>(next));
            } else if (next == '=' || next == '~') {
                spelled.put('-');
            } else if (next == 0 || std::string_view("-\"|").find(static_cast<char>(next)) ==
                                        std::string_view::npos) {
                spelled.put('"');
                --position;  // the next character is read as it stands
            }
            continue;
        }
        // A byte from 128 up.  A combining mark after an ASCII letter makes
        // the letter with it.
        utf8_character character = utf8_character_at(text, position);
        if (character.length > 0 && spelled.size() != 0 &&
            is_ascii_letter(static_cast<unsigned char>(spelled.back()))) {
            if (const tex_accent* made = find_mark(character.code_point, spelled.back())) {
                spelled.set_back(made->spelled[0]);
                spelled.put(made->spelled + 1);
                position += character.length;
                continue;
            }
        }
        std::size_t length = character.length > 0 ? character.length : 1;
        spelled.put(text.substr(position, length));
        position += length;
    }
    return spelled.take();  // groups that the text leaves open keep their brace
}

}  // namespace
}  // namespace collation_detail

// Runs of blanks are made one as the spelling is written.
std::string spell_as_read(std::string_view text, int kept_depth) {
    return collation_detail::speller{text, kept_depth}.spell();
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
