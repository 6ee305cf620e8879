// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <variant>

#include "collate/collate.h"
#include "index/index.h"
#include "parse_index_entry.h"
#include "rewrite/rewrite.h"

namespace {

// Rank keys have at least this many digits, so that they keep their width
// as an index grows.
constexpr std::size_t least_rank_digits = 7;

// The keys and texts of one level that are one entry: the first
// occurrence's.
struct level_group {
    std::string key;           // as TeX sees it, hidden keys in it
    std::string text;          // as TeX sees it, without hidden keys
    std::string written_text;  // the text as written, without hidden keys
    std::string rank_key;
};

struct level_groups {
    std::vector<level_group> groups;
    std::unordered_map<std::string, std::size_t> by_spelling;
};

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

std::size_t group_of(level_groups& level, const index_level& written) {
    unquoted_text text = unquote(written.text);
    std::string stripped;
    std::string written_text = remove_hidden_keys(written.text, text, stripped);
    std::string key = key_of(written, text);
    std::string spelling = spell_as_read(key);
    spelling += '\0';
    spelling += spell_as_read(stripped);
    // A text whose last backslash escapes what follows it («a\» of
    // «a\!b») is one entry only with texts that end so too: written where
    // another ended, it would escape that line's closing brace.
    spelling += text.ends_escaping ? '\1' : '\0';
    auto [found, added] = level.by_spelling.try_emplace(std::move(spelling), level.groups.size());
    if (added) {
        level.groups.push_back({std::move(key), std::move(stripped), std::move(written_text), {}});
    }
    return found->second;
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

// Orders the groups by their keys in -d order, equal keys by their texts,
// and gives each its rank key.
void give_rank_keys(std::vector<level_group>& groups) {
    std::vector<std::string_view> keys;
    std::vector<std::string_view> texts;
    for (const level_group& group : groups) {
        keys.push_back(group.key);
        texts.push_back(group.text);
    }
    std::vector<std::size_t> by_key = reading_ordinals(keys);
    std::vector<std::size_t> by_text = reading_ordinals(texts);
    keys = {};
    texts = {};
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    // The first occurrence first where key and text are the same.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tuple(by_key[a], by_text[a], a) < std::tuple(by_key[b], by_text[b], b);
    });
    std::size_t digits = std::to_string(groups.size()).size();
    digits = std::max(digits, least_rank_digits);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        level_group& group = groups[order[rank]];
        std::string number = std::to_string(rank + 1);
        number.insert(0, digits - number.size(), '0');
        // makeindex files a key that begins with a letter under it, one of
        // digits alone among the numbers, any other among the symbols.
        char initial = read_initial(group.key);
        if (initial == '0') {
            group.rank_key = number;
        } else {
            group.rank_key = initial == 0 ? '*' : initial;
            group.rank_key += number;
        }
    }
    // Only the rank keys and the texts as written are needed from here on.
    for (level_group& group : groups) {
        group.key = {};
        group.text = {};
    }
}

}  // namespace

ranked_index rank_index_entries(const std::vector<std::span<char>>& lines,
                                const std::vector<std::size_t>& line_numbers) {
    ranked_index ranked;
    std::vector<level_groups> levels(3);
    // Each line's groups; the lines are taken apart again when they are
    // written, which costs less than keeping what was found.
    std::vector<std::array<std::size_t, 3>> entry_groups(lines.size());
    std::size_t size = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line(lines[i].data(), lines[i].size());
        size += line.size() + 1;
        auto parsed = parse_index_entry(line);
        if (auto* fault = std::get_if<index_fault>(&parsed)) {
            ranked.faults.push_back({line_numbers[i], *fault});
            continue;
        }
        const auto& entry = std::get<parsed_index_entry>(parsed);
        for (std::size_t l = 0; l < entry.level_count; ++l)
            entry_groups[i][l] = group_of(levels[l], entry.levels[l]);
        size += entry.level_count * (least_rank_digits + 2);
    }
    for (level_groups& level : levels) {
        level.by_spelling = {};
        give_rank_keys(level.groups);
    }

    std::vector<std::size_t> ends;
    ends.reserve(lines.size());
    ranked.texts.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line(lines[i].data(), lines[i].size());
        auto parsed = parse_index_entry(line);
        if (std::holds_alternative<index_fault>(parsed)) {
            ranked.texts += line;
        } else {
            const auto& entry = std::get<parsed_index_entry>(parsed);
            ranked.texts += line.substr(0, entry.levels_begin);
            for (std::size_t l = 0; l < entry.level_count; ++l) {
                const level_group& group = levels[l].groups[entry_groups[i][l]];
                if (l > 0) ranked.texts += '!';
                ranked.texts += group.rank_key;
                ranked.texts += '@';
                ranked.texts += group.written_text;
            }
            ranked.texts += line.substr(entry.levels_end);
        }
        ends.push_back(ranked.texts.size());
        ranked.texts += '\0';
    }
    ranked.entries.reserve(lines.size());
    std::size_t begin = 0;
    for (std::size_t end : ends) {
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
