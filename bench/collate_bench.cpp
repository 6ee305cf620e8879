// SPDX-License-Identifier: MIT
// Micro-benchmarks of the comparison and of the two sorts.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "collate/collate.h"
#include "german_order.h"
#include "string_tables.h"

namespace {

// Times one comparison of two lines and two ways of sorting a whole table, on made-up bibliography
// lines or on copies of one line. The two sort benchmarks take a kind and a count from their
// registered arguments, build the table through table_of and sort a fresh copy in each iteration,
// so their times can be set side by side.
std::vector<std::string> bibliography(int count) {
    const std::vector<std::string> names = {"M\\\"uller",   "Meier", "Schmidt",
                                            "Schr\\\"oder", "Ohm",   "Goethe"};
    const std::vector<std::string> words = {"Die",       "sch\\\"one",    "Reise",
                                            "Stra\"sen", "{\\em Briefe}", "Band~II"};
    // The fixed seed makes every run build the same lines, so that times from different runs
    // compare.
    std::mt19937 random(7);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        // Words are added until the line holds at least 100 bytes; the longest word with its blank
        // has 13, so a finished line has 101 to 113.
        std::string line = "{{" + names[random() % names.size()] + "}{Hans}}{";
        while (line.size() < 100) line += words[random() % words.size()] + " ";
        lines.push_back(line + "}");
    }
    return lines;
}

void compare_typical_pairs(benchmark::State& state) {
    std::vector<std::string> lines = bibliography(1024);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            compare_lines(lines[i % 1024].c_str(), lines[(i + 1) % 1024].c_str()));
        ++i;
    }
}
BENCHMARK(compare_typical_pairs);

void compare_equal_lines(benchmark::State& state) {
    const std::string a =
        "{{M\\\"uller}{Wilhelm}}{Die sch\\\"one M\\\"ullerin, Gedichte aus dem Nachlass}";
    const std::string b =
        "{{M\"uller}{Wilhelm}}{Die sch\"one M\"ullerin, Gedichte aus dem Nachlass}";
    for (auto _ : state) benchmark::DoNotOptimize(compare_lines(a.c_str(), b.c_str()));
}
BENCHMARK(compare_equal_lines);

std::vector<std::string> table_of(int kind, int count) {
    if (kind == 0) return bibliography(count);
    return std::vector<std::string>(count, "{{M\\\"uller}{Wilhelm}}{Die sch\\\"one M\\\"ullerin}");
}

void sort_plainly(benchmark::State& state) {
    const std::vector<std::string> table =
        table_of(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // Without a new copy the second iteration would sort a sorted table; the copying is part
        // of the measured time.
        std::vector<std::string> entries = table;
        sort_entries(entries, 0, static_cast<int>(entries.size()) - 1, compare_lines);
        benchmark::DoNotOptimize(entries.data());
    }
}
// Bibliography-like entries, then equal ones (quadratic: kept small).
BENCHMARK(sort_plainly)->Args({0, 10000})->Args({1, 2000});

void sort_in_german_order(benchmark::State& state) {
    const std::vector<std::string> table =
        table_of(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        std::vector<std::string> entries = table;
        sort_entries_in_german_order(entries);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(sort_in_german_order)->Args({0, 10000})->Args({1, 2000})->Args({1, 10000});

}  // namespace

BENCHMARK_MAIN();
