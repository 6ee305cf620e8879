// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>

#include "collate/collate.h"
#include "index/index.h"
#include "parse_index_entry.h"
#include "rewrite/rewrite.h"

namespace {

// Rank keys have at least this many digits, so that they keep their width
// as an index grows.
constexpr std::size_t least_rank_digits = 7;

constexpr std::uint32_t no_value = UINT32_MAX;

// Open addressing with linear probing, the slots kept from 1/2 to 3/4 full:
// the slot that a 32-bit hash starts at.
std::size_t start_of(std::uint32_t hash, std::size_t slot_count) {
    return static_cast<std::size_t>((std::uint64_t{hash} * slot_count) >> 32);
}

std::size_t grown_size(std::size_t used, std::size_t slot_count) {
    if ((used + 1) * 4 <= slot_count * 3) return slot_count;
    return std::max<std::size_t>(slot_count + slot_count / 2, 64);
}

// A hash of eight bytes at a step: the texts are short, and one is hashed
// for each level of every entry.
std::uint32_t hash_of(std::string_view text) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15;
    std::uint64_t hash = text.size() * multiplier;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text.data() + at, text.size() - at);
    hash = (hash ^ tail) * multiplier;
    hash ^= hash >> 32;
    hash *= multiplier;
    return static_cast<std::uint32_t>(hash >> 32);
}

// Texts kept elsewhere (at offsets from a base that each call names), each
// with a number, so that the written levels are hashed as they stand, with
// no copy and no allocation for each.
class text_numbers {
   public:
    // The number of `text`, or no_value.
    std::uint32_t find(const char* base, std::string_view text) const {
        if (slots_.empty()) return no_value;
        for (std::size_t at = start_of(hash_of(text), slots_.size());; at = next(at)) {
            const slot& here = slots_[at];
            if (here.value == no_value) return no_value;
            if (here.size == text.size() && std::string_view(base + here.offset, here.size) == text)
                return here.value;
        }
    }

    // Numbers the text at `offset` from `base`, which has no number yet.
    void add(const char* base, std::size_t offset, std::size_t size, std::uint32_t value) {
        if (std::size_t grown = grown_size(used_, slots_.size()); grown != slots_.size()) {
            std::vector<slot> old = std::exchange(slots_, std::vector<slot>(grown));
            for (const slot& kept : old)
                if (kept.value != no_value) place(kept, base);
        }
        place({offset, static_cast<std::uint32_t>(size), value}, base);
        ++used_;
    }

   private:
    struct slot {
        std::size_t offset = 0;
        std::uint32_t size = 0;
        std::uint32_t value = no_value;
    };
    std::vector<slot> slots_;
    std::size_t used_ = 0;

    std::size_t next(std::size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }

    void place(const slot& kept, const char* base) {
        std::size_t at = start_of(hash_of({base + kept.offset, kept.size}), slots_.size());
        while (slots_[at].value != no_value) at = next(at);
        slots_[at] = kept;
    }
};

// Numbers by a hash alone, 8 bytes a slot: the caller tells whether a number
// with the same hash is the one it looks for.
class hashed_numbers {
   public:
    // The number with `hash` that `is_it` accepts, or no_value.
    template <class Test>
    std::uint32_t find(std::uint32_t hash, Test is_it) const {
        if (slots_.empty()) return no_value;
        for (std::size_t at = start_of(hash, slots_.size());; at = next(at)) {
            const slot& here = slots_[at];
            if (here.value == no_value) return no_value;
            if (here.hash == hash && is_it(here.value)) return here.value;
        }
    }

    void add(std::uint32_t hash, std::uint32_t value) {
        if (std::size_t grown = grown_size(used_, slots_.size()); grown != slots_.size()) {
            std::vector<slot> old = std::exchange(slots_, std::vector<slot>(grown));
            for (const slot& kept : old)
                if (kept.value != no_value) place(kept);
        }
        place({hash, value});
        ++used_;
    }

   private:
    struct slot {
        std::uint32_t hash = 0;
        std::uint32_t value = no_value;
    };
    std::vector<slot> slots_;
    std::size_t used_ = 0;

    std::size_t next(std::size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }

    void place(const slot& kept) {
        std::size_t at = start_of(kept.hash, slots_.size());
        while (slots_[at].value != no_value) at = next(at);
        slots_[at] = kept;
    }
};

// The keys and texts of one level that are one entry: the first
// occurrence's.  Key and text, as TeX sees them, are NUL-ended in the
// level's `read` (the key with its hidden keys, the text without; one
// where they are the same); the text as written, without hidden keys, is in
// the input at `written_at` (ascending with the groups) or, where hidden keys
// were removed, in `rewritten`.
struct level_group {
    std::size_t written_at = 0;
    std::uint32_t key_at = 0;
    std::uint32_t occurrences = 0;
    std::uint32_t key_size = 0;
    std::uint32_t text_size = 0;
    std::uint32_t written_size = 0;
    std::uint32_t rewritten_at = 0;
    bool text_apart = false;  // the text follows the key, which it is not
    bool ends_escaping = false;
    bool written_rewritten = false;
    // A level written without '@', quotes and hidden keys is its key and
    // text as it stands: they are not copied into `read`, and `key_at` is
    // where the next key there would go, which keeps it ascending.
    bool key_in_input = false;
    char initial = 0;  // of the rank key, 0 for none
};

struct level_groups {
    std::vector<level_group> groups;
    std::string read;
    std::string rewritten;
    std::size_t digits = least_rank_digits;
    // Each group's rank key and '@', at the group's place: the initial (or a
    // place left empty), the rank in `digits` digits, '@'.
    std::string rank_keys;

    std::string_view rank_key_of(std::size_t group) const {
        std::size_t width = digits + 2;
        std::size_t empty = groups[group].initial == 0 ? 1 : 0;
        return std::string_view(rank_keys).substr(group * width + empty, width - empty);
    }

    char* key_of(char* input, const level_group& group) {
        return group.key_in_input ? input + group.written_at : read.data() + group.key_at;
    }
    char* text_of(char* input, const level_group& group) {
        return key_of(input, group) + (group.text_apart ? group.key_size + 1 : 0);
    }
};

}  // namespace

struct index_ranking_state {
    std::array<level_groups, 3> levels;
    // For each line, in LEB128 numbers: its levels' end behind four times
    // their count (0 for a line passed on as it is), then each level's
    // group; so that the lines are not taken apart again to be written.
    std::string plan;
};

namespace {

// The written text without the hidden keys that TeX's text has.
std::string remove_hidden_keys(std::string_view written, const unquoted_text& unquoted,
                               std::string& text) {
    std::string kept;
    std::size_t from = 0;  // in `unquoted`
    text.clear();
    auto keep_up_to = [&](std::size_t end) {
        std::size_t written_end =
            end < unquoted.starts.size() ? unquoted.starts[end] : written.size();
        std::size_t written_from =
            from < unquoted.starts.size() ? unquoted.starts[from] : written.size();
        kept += written.substr(written_from, written_end - written_from);
        text += std::string_view(unquoted.text).substr(from, end - from);
    };
    for (auto [begin, end] : find_hidden_keys(unquoted.text)) {
        // Only a key whose braces pair for makeindex too, and that no escape
        // stands before, leaves the text as makeindex reads it when it goes.
        std::size_t written_begin = unquoted.starts[begin];
        std::size_t written_end =
            end < unquoted.starts.size() ? unquoted.starts[end] : written.size();
        if (!braces_pair(written.substr(written_begin, written_end - written_begin)) ||
            escapes_next(written, written_begin))
            continue;
        keep_up_to(begin);
        from = end;
    }
    keep_up_to(unquoted.text.size());
    return kept;
}

// A level without '@' is its own key.
std::string key_of(const index_level& written, const unquoted_text& text) {
    return written.key.data() == written.text.data() ? text.text : unquote(written.key).text;
}

// Whether the last character of a text without quotes escapes what follows
// it: an odd run of backslashes ends it.
bool ends_with_escape(std::string_view text) {
    std::size_t kept = text.find_last_not_of('\\');
    std::size_t run = text.size() - (kept == std::string_view::npos ? 0 : kept + 1);
    return run % 2 == 1;
}

// A written level's whole text, its key and '@' included.
std::string_view whole_level(const index_level& written) {
    return {written.key.data(), static_cast<std::size_t>(written.text.data() + written.text.size() -
                                                         written.key.data())};
}

// Levels written alike are one group: only a level written in a way not met
// before is read, and its spelling looked up among the groups'.  The
// spellings are kept as hashes: where one matches, the group's spelling is
// made again from its key and text to compare.
class level_grouping {
   public:
    level_grouping(level_groups& level, std::span<char> input) : level_(level), input_(input) {}

    std::uint32_t group_of(const index_level& written) {
        std::string_view whole = whole_level(written);
        if (whole.size() > UINT32_MAX) throw std::bad_alloc();
        std::uint32_t found = by_written_.find(input_.data(), whole);
        if (found == no_value) {
            found = read_new(written);
            by_written_.add(input_.data(), static_cast<std::size_t>(whole.data() - input_.data()),
                            whole.size(), found);
        }
        if (++level_.groups[found].occurrences == 0) throw std::bad_alloc();
        return found;
    }

   private:
    level_groups& level_;
    std::span<char> input_;
    text_numbers by_written_;  // each written level's group, at its offset in the input
    hashed_numbers by_spelling_;
    std::string spelling_;
    std::string other_spelling_;

    // Levels that read as the same key and text are one entry.  A text whose
    // last backslash escapes what follows it («a\» of «a\!b») is one entry
    // only with texts that end so too: written where another ended, it would
    // escape that line's closing brace.
    static void spell(std::string& spelling, std::string_view key, std::string_view text,
                      bool ends_escaping) {
        spelling = spell_as_read(key);
        std::size_t key_size = spelling.size();
        spelling += '\0';
        // Most levels are their own key: spelled once.
        if (text == key)
            spelling.append(spelling, 0, key_size);
        else
            spelling += spell_as_read(text);
        spelling += ends_escaping ? '\1' : '\0';
    }

    // A written level met the first time: its group, new where its spelling
    // is.
    std::uint32_t read_new(const index_level& written) {
        // Without quotes a level is as TeX sees it, and has no hidden key,
        // whose '@' would be quoted.
        std::string_view key = written.key;
        std::string_view stripped = written.text;
        std::string_view written_text = written.text;
        bool ends_escaping = ends_with_escape(written.text);
        std::string unquoted_key;
        std::string unquoted_stripped;
        std::string unquoted_written;
        if (whole_level(written).find('"') != std::string_view::npos) {
            unquoted_text text = unquote(written.text);
            unquoted_written = remove_hidden_keys(written.text, text, unquoted_stripped);
            unquoted_key = key_of(written, text);
            key = unquoted_key;
            stripped = unquoted_stripped;
            written_text = unquoted_written;
            ends_escaping = text.ends_escaping;
        }
        spell(spelling_, key, stripped, ends_escaping);
        std::uint32_t hash = hash_of(spelling_);
        std::uint32_t found = by_spelling_.find(hash, [&](std::uint32_t g) {
            const level_group& group = level_.groups[g];
            spell(other_spelling_, {level_.key_of(input_.data(), group), group.key_size},
                  {level_.text_of(input_.data(), group), group.text_size}, group.ends_escaping);
            return other_spelling_ == spelling_;
        });
        if (found != no_value) return found;
        auto next = static_cast<std::uint32_t>(level_.groups.size());
        by_spelling_.add(hash, next);
        if (level_.read.size() + key.size() + stripped.size() + 2 > UINT32_MAX)
            throw std::bad_alloc();
        level_group group;
        group.key_at = static_cast<std::uint32_t>(level_.read.size());
        group.key_size = static_cast<std::uint32_t>(key.size());
        group.text_apart = stripped != key;
        group.key_in_input = !group.text_apart && written_text == written.text &&
                             key == written.text && written.key.data() == written.text.data();
        if (!group.key_in_input) {
            level_.read += key;
            level_.read += '\0';
        }
        if (group.text_apart) {
            level_.read += stripped;
            level_.read += '\0';
        }
        group.text_size = static_cast<std::uint32_t>(stripped.size());
        group.ends_escaping = ends_escaping;
        group.written_size = static_cast<std::uint32_t>(written_text.size());
        group.written_at = static_cast<std::size_t>(written.text.data() - input_.data());
        if (written_text != written.text) {
            if (level_.rewritten.size() + written_text.size() > UINT32_MAX) throw std::bad_alloc();
            group.written_rewritten = true;
            group.rewritten_at = static_cast<std::uint32_t>(level_.rewritten.size());
            level_.rewritten += written_text;
        }
        level_.groups.push_back(group);
        return next;
    }
};

// Orders the groups by their keys in -d order, equal keys by their texts
// (sorted only where keys are the same), the first occurrence first where
// both are; and gives each its rank.  -d's order parts any two texts that
// differ, so sorting the texts of the equal keys alone orders them as
// sorting all texts would.
void give_ranks(level_groups& level, std::span<char> input) {
    std::vector<level_group>& groups = level.groups;
    // The keys that stand in the input get a NUL behind them for the sort,
    // and their bytes back afterwards.
    std::string behind_keys;
    for (const level_group& group : groups) {
        if (!group.key_in_input) continue;
        char& behind = input[group.written_at + group.key_size];
        behind_keys += behind;
        behind = '\0';
    }
    std::vector<std::uint32_t> order;
    {
        std::vector<std::span<char>> keys;
        keys.reserve(groups.size());
        for (const level_group& group : groups)
            keys.emplace_back(level.key_of(input.data(), group), group.key_size);
        order.reserve(groups.size());
        sort_entries_in_german_order(keys, line_weighing::reading);
        // The keys follow their groups' order, in the input and in `read`:
        // a key's group is found by where it is.
        auto group_at = [&](const std::span<char>& key) {
            std::less<const char*> before;
            if (!before(key.data(), input.data()) &&
                before(key.data(), input.data() + input.size())) {
                auto at = static_cast<std::size_t>(key.data() - input.data());
                return static_cast<std::uint32_t>(
                    std::ranges::lower_bound(groups, at, {}, &level_group::written_at) -
                    groups.begin());
            }
            auto at = static_cast<std::uint32_t>(key.data() - level.read.data());
            return static_cast<std::uint32_t>(
                std::ranges::upper_bound(groups, at, {}, &level_group::key_at) - groups.begin() -
                1);
        };
        for (std::size_t i = 0; i < keys.size();) {
            std::size_t j = i + 1;
            while (j < keys.size() && std::ranges::equal(keys[j], keys[i])) ++j;
            std::size_t first = order.size();
            for (std::size_t k = i; k < j; ++k) order.push_back(group_at(keys[k]));
            if (j - i > 1) {
                std::vector<std::uint32_t> same(order.begin() + static_cast<std::ptrdiff_t>(first),
                                                order.end());
                std::sort(same.begin(), same.end());
                // Each group's text is its own (at its key where they are the
                // same): a text's group is found by where it is.
                std::vector<std::span<char>> texts;
                std::vector<std::pair<const char*, std::uint32_t>> by_place;
                for (std::uint32_t g : same) {
                    char* text = level.text_of(input.data(), groups[g]);
                    texts.emplace_back(text, groups[g].text_size);
                    by_place.emplace_back(text, g);
                }
                sort_entries_in_german_order(texts, line_weighing::reading);
                std::ranges::sort(by_place, std::ranges::less{},
                                  &std::pair<const char*, std::uint32_t>::first);
                // Equal texts of one key: the first occurrence first.
                std::vector<std::pair<std::size_t, std::uint32_t>> ranked;
                std::size_t ordinal = 0;
                for (std::size_t t = 0; t < texts.size(); ++t) {
                    if (t > 0 && !std::ranges::equal(texts[t], texts[t - 1])) ++ordinal;
                    auto place =
                        std::ranges::lower_bound(by_place, texts[t].data(), {},
                                                 &std::pair<const char*, std::uint32_t>::first);
                    ranked.emplace_back(ordinal, place->second);
                }
                std::sort(ranked.begin(), ranked.end());
                for (std::size_t r = 0; r < ranked.size(); ++r) order[first + r] = ranked[r].second;
            }
            i = j;
        }
    }
    level.digits = std::max(std::to_string(groups.size()).size(), least_rank_digits);
    std::size_t width = level.digits + 2;
    level.rank_keys.assign(groups.size() * width, '@');
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        level_group& group = groups[order[rank]];
        // makeindex files a key that begins with a letter under it, one of
        // digits alone among the numbers, any other among the symbols.
        char initial = read_initial({level.key_of(input.data(), group), group.key_size});
        group.initial = initial == '0' ? 0 : initial == 0 ? '*' : initial;
        char* key = level.rank_keys.data() + order[rank] * width;
        key[0] = group.initial;
        std::size_t number = rank + 1;
        for (std::size_t at = level.digits; at > 0; number /= 10, --at)
            key[at] = static_cast<char>('0' + number % 10);
    }
    std::size_t kept = 0;
    for (const level_group& group : groups)
        if (group.key_in_input) input[group.written_at + group.key_size] = behind_keys[kept++];
    level.read = {};
}

// For each text, its place among the distinct texts in -d order.
std::vector<std::size_t> reading_ordinals(const std::vector<std::string_view>& texts) {
    std::string buffer;
    std::vector<std::size_t> offsets;
    offsets.reserve(texts.size());
    for (std::string_view text : texts) {
        offsets.push_back(buffer.size());
        buffer += text;
        buffer += '\0';
    }
    std::vector<std::span<char>> entries;
    entries.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        entries.emplace_back(buffer.data() + offsets[i], texts[i].size());
    sort_entries_in_german_order(entries, line_weighing::reading);
    std::vector<std::size_t> ordinals(texts.size());
    std::size_t ordinal = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && !std::ranges::equal(entries[i], entries[i - 1])) ++ordinal;
        auto offset = static_cast<std::size_t>(entries[i].data() - buffer.data());
        auto slot = std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin();
        ordinals[static_cast<std::size_t>(slot)] = ordinal;
    }
    return ordinals;
}

// The rank key and text of a group as they are written.
std::size_t written_size(const level_groups& level, const level_group& group) {
    return (group.initial != 0 ? 1 : 0) + level.digits + 1 + group.written_size;
}

void add_number(std::string& plan, std::size_t number) {
    for (; number >= 0x80; number >>= 7) plan += static_cast<char>(0x80 | (number & 0x7f));
    plan += static_cast<char>(number);
}

std::size_t take_number(const char*& at) {
    std::size_t number = 0;
    for (unsigned shift = 0;; shift += 7) {
        auto byte = static_cast<unsigned char>(*at++);
        number |= std::size_t{byte & 0x7fu} << shift;
        if (byte < 0x80) return number;
    }
}

// Writes the entries ranked through `put`, called with pieces of at most
// one block's size and at the end with what is left.
template <class Put>
void write_ranked(std::string_view entries, const index_ranking_state& state, Put put) {
    constexpr std::size_t block_size = std::size_t{1} << 16;
    auto block = std::make_unique_for_overwrite<char[]>(block_size);
    std::size_t used = 0;
    auto add = [&](std::string_view piece) {
        if (piece.size() > block_size - used) {
            put(std::string_view(block.get(), used));
            used = 0;
            if (piece.size() > block_size) {
                put(piece);
                return;
            }
        }
        std::memcpy(block.get() + used, piece.data(), piece.size());
        used += piece.size();
    };
    const char* plan = state.plan.data();
    for (std::size_t begin = 0; begin < entries.size();) {
        std::size_t end = entries.find('\n', begin);
        std::string_view line = entries.substr(begin, end - begin);
        begin = end + 1;
        add(index_entry_mark);
        std::size_t levels = take_number(plan);
        if (levels == 0) {
            add(line);
            add("\n");
            continue;
        }
        // The levels begin behind the '{' that follows the blanks.
        add(line.substr(0, line.find_first_not_of(" \t") + 1));
        for (std::size_t l = 0; l < (levels & 3); ++l) {
            const level_groups& level = state.levels[l];
            std::size_t g = take_number(plan);
            const level_group& group = level.groups[g];
            if (l > 0) add("!");
            add(level.rank_key_of(g));
            add(group.written_rewritten ? std::string_view(level.rewritten)
                                              .substr(group.rewritten_at, group.written_size)
                                        : entries.substr(group.written_at, group.written_size));
        }
        add(line.substr(levels >> 2));
        add("\n");
    }
    put(std::string_view(block.get(), used));
}

}  // namespace

index_ranking::index_ranking() = default;
index_ranking::index_ranking(index_ranking&&) noexcept = default;
index_ranking& index_ranking::operator=(index_ranking&&) noexcept = default;
index_ranking::~index_ranking() = default;

index_ranking rank_index_text(std::span<char> entries,
                              const std::vector<std::pair<std::size_t, std::size_t>>& numbering) {
    index_ranking ranking;
    ranking.state = std::make_unique<index_ranking_state>();
    std::array<level_groups, 3>& levels = ranking.state->levels;
    {
        std::array<level_grouping, 3> groupings{level_grouping(levels[0], entries),
                                                level_grouping(levels[1], entries),
                                                level_grouping(levels[2], entries)};
        parsed_index_entry entry;
        std::string& plan = ranking.state->plan;
        std::size_t next_jump = 0;
        std::size_t line_number = 0;
        std::size_t n = 0;
        std::string_view text(entries.data(), entries.size());
        for (std::size_t begin = 0; begin < text.size(); ++n) {
            std::size_t end = text.find('\n', begin);
            std::string_view line = text.substr(begin, end - begin);
            begin = end + 1;
            ++line_number;
            if (next_jump < numbering.size() && numbering[next_jump].first == n)
                line_number = numbering[next_jump++].second;
            ranking.size += index_entry_mark.size() + line.size() + 1;
            if (auto fault = parse_index_entry(line, 0, entry)) {
                ranking.faults.push_back({line_number, *fault});
                add_number(plan, 0);
                continue;
            }
            // The levels give way to their rank keys and texts.
            ranking.size -= entry.levels_end - entry.levels_begin - (entry.level_count - 1);
            add_number(plan, entry.levels_end << 2 | entry.level_count);
            for (std::size_t l = 0; l < entry.level_count; ++l)
                add_number(plan, groupings[l].group_of(entry.levels[l]));
        }
    }
    // The deepest level first: each level's keys are dropped once ranked,
    // so the first level, the largest, is sorted beside the fewest.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        give_ranks(*level, entries);
        for (const level_group& group : level->groups)
            ranking.size += group.occurrences * written_size(*level, group);
    }
    return ranking;
}

void write_index_ranking(std::FILE* output_stream, std::span<const char> entries,
                         const index_ranking& ranking) {
    write_ranked({entries.data(), entries.size()}, *ranking.state, [&](std::string_view piece) {
        std::fwrite(piece.data(), 1, piece.size(), output_stream);
    });
}

ranked_index rank_index_entries(const std::vector<std::span<char>>& lines,
                                const std::vector<std::size_t>& line_numbers) {
    std::string entries;
    std::vector<std::pair<std::size_t, std::size_t>> numbering;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line(lines[i].data(), lines[i].size());
        assert(line.starts_with(index_entry_mark));
        entries += line.substr(index_entry_mark.size());
        entries += '\n';
        if (i == 0 || line_numbers[i] != line_numbers[i - 1] + 1)
            numbering.emplace_back(i, line_numbers[i]);
    }
    index_ranking ranking = rank_index_text(entries, numbering);
    ranked_index ranked;
    ranked.faults = std::move(ranking.faults);
    ranked.texts.reserve(ranking.size);
    write_ranked(entries, *ranking.state, [&](std::string_view piece) { ranked.texts += piece; });
    ranked.entries.reserve(lines.size());
    for (std::size_t begin = 0; begin < ranked.texts.size();) {
        std::size_t end = ranked.texts.find('\n', begin);
        ranked.texts[end] = '\0';
        ranked.entries.emplace_back(ranked.texts.data() + begin, end - begin);
        begin = end + 1;
    }
    return ranked;
}

index_keys read_index_keys(const std::vector<std::span<char>>& lines,
                           const std::vector<std::size_t>& line_numbers) {
    index_keys read;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto parsed = parse_index_entry(std::string_view(lines[i].data(), lines[i].size()));
        if (auto* fault = std::get_if<index_fault>(&parsed)) {
            read.faults.push_back({line_numbers[i], *fault});
            continue;
        }
        const index_level& first = std::get<parsed_index_entry>(parsed).levels[0];
        read.keys.push_back({key_of(first, unquote(first.text)), line_numbers[i]});
    }
    return read;
}

std::vector<index_key> order_index_keys(const std::vector<index_key>& keys) {
    std::vector<index_key> names;
    std::unordered_map<std::string, std::size_t> by_spelling;
    for (const index_key& key : keys)
        if (by_spelling.try_emplace(spell_as_read(key.key), names.size()).second)
            names.push_back(key);
    std::vector<std::string_view> texts;
    texts.reserve(names.size());
    for (const index_key& name : names) texts.push_back(name.key);
    std::vector<std::size_t> by_key = reading_ordinals(texts);
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tuple(by_key[a], a) < std::tuple(by_key[b], b);
    });
    std::vector<index_key> ordered;
    ordered.reserve(names.size());
    for (std::size_t name : order) ordered.push_back(std::move(names[name]));
    return ordered;
}
