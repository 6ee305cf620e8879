#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes collate/utf8_transliterations.cpp, the table by which kalmunex -u
weighs UTF-8 letters as their German transliteration, from the Unicode
Character Database's UnicodeData.txt (Debian: unicode-data).

    collate/make_utf8_transliterations.py [/usr/share/unicode/UnicodeData.txt]

The table is committed; run this again only when the lists below or the
Unicode version change.
"""
import sys

# German letters, and letters that have no decomposition: by hand.
FIXED = {
    0x00E4: "ae", 0x00F6: "oe", 0x00FC: "ue", 0x00C4: "Ae", 0x00D6: "Oe", 0x00DC: "Ue",
    0x00DF: "ss", 0x1E9E: "SS",
    0x00C6: "AE", 0x00E6: "ae", 0x0152: "OE", 0x0153: "oe", 0x00D8: "O", 0x00F8: "o",
    0x00D0: "D", 0x00F0: "d", 0x0110: "D", 0x0111: "d", 0x0126: "H", 0x0127: "h",
    0x0131: "i", 0x0132: "IJ", 0x0133: "ij", 0x0138: "k", 0x013F: "L", 0x0140: "l",
    0x0141: "L", 0x0142: "l", 0x0149: "n", 0x014A: "N", 0x014B: "n", 0x00DE: "TH",
    0x00FE: "th", 0x0166: "T", 0x0167: "t", 0x017F: "s",
}

# Weigh nothing, as blank and hyphen do: spaces, hyphens, dashes, quotation
# marks, invisible marks.
WEIGHTLESS = ([0x00A0, 0x00AD, 0x00AB, 0x00BB, 0x202F, 0x2039, 0x203A, 0x2060, 0xFEFF]
              + list(range(0x2000, 0x2010)) + list(range(0x2010, 0x2016))
              + list(range(0x2018, 0x2020)))

# Combining marks weigh nothing (the diaeresis after a o u A O U is an e:
# that depends on the character before it, so the program decides it).
COMBINING = range(0x0300, 0x0370)


def read_database(path):
    characters = {}
    with open(path, encoding="ascii") as database:
        for line in database:
            fields = line.split(";")
            characters[int(fields[0], 16)] = (fields[2], fields[5])
    return characters


def full_decomposition(code_point, characters):
    """The full canonical decomposition; compatibility ones do not count."""
    category, decomposition = characters.get(code_point, ("", ""))
    if not decomposition or decomposition.startswith("<"):
        return [code_point]
    result = []
    for part in decomposition.split():
        result += full_decomposition(int(part, 16), characters)
    return result


def letter_with_marks(code_point, characters):
    """The ASCII letter when the decomposition is that letter followed only by
    nonspacing marks, else None."""
    parts = full_decomposition(code_point, characters)
    if parts == [code_point] or not chr(parts[0]).isascii() or not chr(parts[0]).isalpha():
        return None
    if all(characters.get(part, ("",))[0] == "Mn" for part in parts[1:]):
        return chr(parts[0])
    return None


def main(path):
    characters = read_database(path)
    table = {}
    for code_point in characters:
        if code_point < 0xA0:
            continue
        letter = letter_with_marks(code_point, characters)
        if letter is not None:
            table[code_point] = letter
    for code_point in COMBINING:
        table[code_point] = ""
    for code_point in WEIGHTLESS:
        table[code_point] = ""
    table.update(FIXED)
    for code_point, text in table.items():
        # The sort form is never longer than the line.
        assert len(text) <= len(chr(code_point).encode("utf-8")), hex(code_point)

    out = sys.stdout
    out.write("// SPDX-License-Identifier: MIT\n")
    out.write("// Made by collate/make_utf8_transliterations.py from UnicodeData.txt; do not edit.\n")
    out.write('#include "utf8_transliterations.h"\n\n')
    out.write("namespace collation_detail {\n\n")
    out.write("// clang-format off\n")
    out.write("const utf8_transliteration utf8_transliterations[] = {\n")
    for code_point in sorted(table):
        out.write('    {0x%04X, "%s"},\n' % (code_point, table[code_point]))
    out.write("};\n")
    out.write("// clang-format on\n\n")
    out.write("const std::size_t utf8_transliteration_count =\n")
    out.write("    sizeof utf8_transliterations / sizeof utf8_transliterations[0];\n\n")
    out.write("}  // namespace collation_detail\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/UnicodeData.txt")
