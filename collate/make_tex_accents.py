#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes collate/tex_accents.cpp, the table by which kalmunex tells that a
TeX accent on a letter (\\v{S}, \\'e, \\c{C}) is the UTF-8 letter it makes
(Š, é, Ç), from the Unicode Character Database's UnicodeData.txt (Debian:
unicode-data): every letter whose canonical decomposition is one ASCII
letter and one of the combining marks that TeX's accents set.

    collate/make_tex_accents.py [/usr/share/unicode/UnicodeData.txt]

The table is committed; run this again only when the marks below or the
Unicode version change.
"""
import sys

# The combining mark of each accent that LaTeX's text commands set.
MARKS = {
    0x0300: "`", 0x0301: "'", 0x0302: "^", 0x0303: "~", 0x0304: "=", 0x0306: "u",
    0x0307: ".", 0x0308: '"', 0x030A: "r", 0x030B: "H", 0x030C: "v", 0x0323: "d",
    0x0327: "c", 0x0328: "k", 0x0331: "b",
}


def main(path):
    table = []
    with open(path, encoding="ascii") as database:
        for line in database:
            fields = line.split(";")
            parts = fields[5].split()
            if len(parts) != 2 or parts[0].startswith("<"):
                continue
            base, mark = int(parts[0], 16), int(parts[1], 16)
            if mark in MARKS and chr(base).isascii() and chr(base).isalpha():
                table.append((mark, chr(base), chr(int(fields[0], 16))))
    out = sys.stdout
    out.write("// SPDX-License-Identifier: MIT\n")
    out.write("// Made by collate/make_tex_accents.py from UnicodeData.txt; do not edit.\n")
    out.write('#include "tex_accents.h"\n\n')
    out.write("namespace collation_detail {\n\n")
    out.write("// clang-format off\n")
    out.write("const tex_accent tex_accents[] = {\n")
    for mark, base, letter in sorted(table):
        accent = MARKS[mark].replace("\\", "\\\\").replace('"', '\\"')
        utf8 = "".join("\\x%02x" % byte for byte in letter.encode("utf-8"))
        out.write("    {0x%04X, '%s', '%s', \"%s\"},\n"
                  % (mark, accent if accent != "'" else "\\'", base, utf8))
    out.write("};\n")
    out.write("// clang-format on\n\n")
    out.write("const std::size_t tex_accent_count = sizeof tex_accents / sizeof tex_accents[0];\n\n")
    out.write("}  // namespace collation_detail\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/UnicodeData.txt")
