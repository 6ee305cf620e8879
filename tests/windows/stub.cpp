// SPDX-License-Identifier: MIT
// A stand-in for the programs that kalm2e.cmd runs: its first argument names
// the program it stands for; it adds that name and the other arguments as a
// line to calls.txt, keeps what it reads on standard input as makeindex, and
// as "fail" ends with status 3.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* calls = std::fopen("calls.txt", "a");
    for (int i = 1; i < argc; ++i) std::fprintf(calls, i == 1 ? "%s" : " %s", argv[i]);
    std::fputc('\n', calls);
    std::fclose(calls);
    if (std::strcmp(argv[1], "makeindex") == 0) {
        std::FILE* input = std::fopen("makeindex.in", "w");
        for (int c; (c = std::getchar()) != EOF;) std::fputc(c, input);
        std::fclose(input);
    }
    return std::strcmp(argv[1], "fail") == 0 ? 3 : 0;
}
