#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the benchmark inputs from a fixed seed, 10000 lines each.

    bench/make_inputs.py DIRECTORY [--large]

Small inputs (about a megabyte): typical, identical, equal-groups, empty,
killer, and typical-utf8 with typical-tex, one bibliography with its umlauts
typed as UTF-8 and as TeX notation.  With --large also the shapes of ten
megabytes and more, each with a typical-shaped input of the same size:
long-author (one 4.8 KB author on every line, for -K), weightless (10 KB
lines that differ only in weightless characters), common-prefix (10000
bytes that every line begins with), nested-prefixes (each of 1000 lines the
beginning of the next) and one-b (500 lines of a's with a b further on in
each), and typical-3k and typical-30k for the cost per byte from 30 MB to
300 MB.

The shapes that share text without ASCII letters or read it in other ways
come from seeds of their own, so that the inputs above stay as they were:
russian (a bibliography in Cyrillic, small), and with --large shared-cyrillic
and shared-dots (lines that share a stretch of Cyrillic letters or of dots),
notation-variants (one text with its umlauts in three notations at random),
markup-authors (4.8 KB authors with weightless markup put in at random, for
-K), deep-braces (authors 2400 braces deep, for -K) and digit-prefix (lines
that begin with the same 4000 digits); index (10000 \\indexentry lines for
-i: names in several notations, with prefixes and accents, subentries, sort
keys, page ranges) and with --large index-large, 1.2 million of them."""
import os
import random
import re
import sys

LINES = 10000
SURNAMES = ["M\\\"uller", "Meier", "Schmidt", "Schr\\\"oder", "Wei\\ss{}", "Fu\"s", "Ohm",
            "d'Alembert", "Goethe", "Schiller", "B\\\"ohm", "K\\\"onig", "Stra\"se",
            "Hoffmann", "Wagner", "Becker", "Sch\\\"afer", "Kr\\\"uger", "Zimmermann", "Lang"]
FIRST = ["Hans", "Otto", "Anna", "Georg~Simon", "Johann~Wolfgang", "Friederike", "Karl"]
WORDS = ["Die", "sch\\\"one", "M\\\"ullerin", "Reise", "durch", "Stra\"sen", "und", "Gassen",
         "\\\"Uber", "galvanische", "Kette", "{\\em Briefe}", "Gedichte", "Tagebuch", "Chronik",
         "der", "Stadt", "\\'Etude", "Tr\\\"aume", "Aufs\\\"atze", "1848", "Band~II"]
# TeX notation and what pdflatex writes for it into the file.
AS_UTF8 = [("\\\"a", "ä"), ("\\\"o", "ö"), ("\\\"u", "ü"), ("\\\"A", "Ä"), ("\\\"O", "Ö"),
           ("\\\"U", "Ü"), ("\\ss{}", "ß"), ("\"s", "ß"), ("\\'E", "É")]


def typical_line(rng, length=(80, 150)):
    author = "{{%s}{%s}}" % (rng.choice(SURNAMES), rng.choice(FIRST))
    if rng.random() < 0.1:
        author = "{{{%s}@%s}{%s}}" % (rng.choice(SURNAMES).replace("\\", ""),
                                      rng.choice(SURNAMES), rng.choice(FIRST))
    target = rng.randint(*length)
    title = []
    size = len(author) + 2
    while size < target - 8:
        word = rng.choice(WORDS)
        title.append(word)
        size += len(word) + 1
    line = author + "{" + " ".join(title) + "}"
    return (line + "{%d}" % rng.randint(1700, 2000))[:target]


def equal_group_line(rng, group):
    # Every line of a group weighs the same: umlauts in three notations,
    # weightless markup sprinkled in.
    base = "%s %s Gruppe %02d " % (SURNAMES[group], FIRST[group % len(FIRST)], group)
    base = base.replace("\\\"u", "ue").replace("\\\"o", "oe").replace("\\\"a", "ae")
    out = []
    for ch in base + "Brief und Gedicht aus dem Nachlass":
        if ch == "u" and out and out[-1] != "e" and rng.random() < 0.5:
            out.append(rng.choice(["u", "{u}", "u~"]))
        elif ch == " ":
            out.append(rng.choice([" ", "~", "\\ ", "-"]))
        else:
            out.append(ch)
    line = "".join(out)
    for plain, marked in (("ue", ['\\"u', '"u', "ue"]), ("oe", ['\\"o', '"o', "oe"])):
        line = line.replace(plain, rng.choice(marked))
    return line


def killer(rng):
    """Lines in the order that gives the middle-pivot quicksort its worst
    case: every middle slot holds its range's least line.  One line stands
    twice, so that the table has equal entries."""
    rank_of_slot = [0] * LINES
    slot_at = list(range(LINES))
    first, last = 0, LINES - 1
    for rank in range(LINES - 1):
        middle = first + (last - first) // 2
        slot_at[first], slot_at[middle] = slot_at[middle], slot_at[first]
        rank_of_slot[slot_at[first]] = rank
        first += 1
    rank_of_slot[slot_at[first]] = LINES - 1
    titles = sorted(typical_line(rng)[10:] for _ in range(64))
    lines = []
    for slot in range(LINES):
        rank = 0 if rank_of_slot[slot] == 1 else rank_of_slot[slot]  # rank 0 twice
        lines.append("{{Eintrag}{%06d}}{%s}" % (rank, titles[rank % 64]))
    return lines


def long_author(rng):
    author = "{{" + " ".join(rng.choice(WORDS) for _ in range(600))[:4800] + "}{Hans}}"
    return ["%s{%s}" % (author, typical_line(rng)[:60]) for _ in range(LINES)]


def weightless_variants(rng):
    """10 KB lines that weigh the same: one text, weightless characters put
    in at other places on every line."""
    text = list(typical_line(rng, (10000, 10000)))
    lines = []
    for _ in range(LINES):
        line = text[:]
        for _ in range(8):
            line.insert(rng.randrange(len(line)), rng.choice(" -~{}"))
        lines.append("".join(line)[:10000])
    return lines


def common_prefix(rng):
    prefix = typical_line(rng, (10000, 10000))
    return [prefix + typical_line(rng)[:40] for _ in range(LINES)]


def nested_prefixes(rng):
    """Each line the beginning of the next, 40 weights shorter: lines that
    tie far beyond their first weights and part one by one."""
    text = typical_line(rng, (40000, 40000))
    return [text[:40 * (i + 1)] for i in range(1000)]


def one_b(rng):
    """Lines of a's with one b, 40 characters further on in each line."""
    count = 500
    return ["a" * (40 * i) + "b" + "a" * (40 * (count - i)) for i in range(count)]


RUSSIAN_AUTHORS = [("Толстой", "Лев Николаевич"), ("Достоевский", "Фёдор Михайлович"),
                   ("Чехов", "Антон Павлович"), ("Пушкин", "Александр Сергеевич"),
                   ("Гоголь", "Николай Васильевич"), ("Тургенев", "Иван Сергеевич"),
                   ("Лермонтов", "Михаил Юрьевич"), ("Гончаров", "Иван Александрович"),
                   ("Лесков", "Николай Семёнович"), ("Герцен", "Александр Иванович")]
CYRILLIC_TITLE = "Полное собрание сочинений в тридцати томах. Том"


def russian(rng):
    """A bibliography in Cyrillic: ten authors' collected works in thirty
    volumes, every line sharing the title with a third of the others."""
    lines = []
    for _ in range(LINES):
        surname, name = rng.choice(RUSSIAN_AUTHORS)
        lines.append("{{%s}{%s}}{%s %d}{%d}" % (surname, name, CYRILLIC_TITLE,
                                                 rng.randint(1, 30), rng.randint(1937, 1990)))
    return lines


def shared_stretch(rng, unit, length):
    """Lines of `length` bytes that share all but their last 40 bytes, a
    stretch of `unit` repeated."""
    stretch = (unit * length)[:length - 40]
    while len(stretch.encode("utf-8")) > length - 40:
        stretch = stretch[:-1]
    return [stretch + typical_line(rng)[:40] for _ in range(LINES)]


def notation_variants(rng):
    """One 3 KB text, every umlaut in one of three notations at random."""
    parts = re.split(r'\\?"(.)', typical_line(rng, (3000, 3000)))
    lines = []
    for _ in range(LINES):
        line = parts[0]
        for marked, rest in zip(parts[1::2], parts[2::2]):
            plain = marked + ("s" if marked == "s" else "e")
            line += rng.choice(['\\"' + marked, '"' + marked, plain]) + rest
        lines.append(line[:3000])
    return lines


def markup_authors(rng):
    """A 4.8 KB author with weightless markup (but for braces) put in at
    random places on every line: the authors are the same, their bytes not."""
    letters = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(2400))
    lines = []
    for _ in range(LINES):
        author = "".join(c + rng.choice(["", "", " ", "~", "-", "\\ ", "'", "@", "^", "`"])
                         for c in letters)[:4800]
        lines.append("{{%s}{Hans}}{%s}" % (author, typical_line(rng)[:40]))
    return [line[:4860] for line in lines]


def deep_braces(rng):
    """Authors 2400 braces deep, the same on every line."""
    author = "{" * 2400 + "Meier" + "}" * 2400
    return ["{%s{Hans}}{%s}" % (author, typical_line(rng)[:40]) for _ in range(LINES)]


def digit_prefix(rng):
    digits = "".join(rng.choice("0123456789") for _ in range(4000))
    return [digits + typical_line(rng)[:40] for _ in range(LINES)]


# Index entries as a book's \index commands write them: names in several
# notations, with prefixes and accents, subjects with subentries, hidden
# sort keys, page ranges and encapsulators.
INDEX_SURNAMES = ["M\\\"uller", "M\"uller", "Müller", "Mueller", "Schr\\\"oder", "Schröder",
                  "Strau\\ss", "Strauß", "Strauss", "von Goethe", "de Gaulle", "van Gogh",
                  "\\v{S}koda", "\\v{C}apek", "Čapek", "Erdős", "Ångström", "\\'Etienne",
                  "B\\\"ohm", "K\\\"onig", "Koenig", "Meier", "Meyer", "Maier", "d'Alembert",
                  "O'Neill", "Zimmermann", "Wei\\ss", "Fu\"s", "Ohm", "Becker", "Lang"]
INDEX_STEMS = ["Haus", "Baum", "Zahl", "Menge", "Raum", "Ring", "Folge", "Reihe", "K\\\"orper",
               "Körper", "\\\"Apfel", "Funktion", "Gruppe", "Stra\"se", "Gr\\\"o\\ss{}e",
               "\\\"Ubung", "Ordnung", "Theorie", "Abbildung", "Integral", "Matrix", "Vektor",
               "\\emph{Satz}", "Lemma", "Zebra", "Quelle", "\\'Ecole", "Ma\"s", "Wert"]
INDEX_SUFFIXES = ["", "", "", "en", "e", "lehre", "raum", "bildung", "zahl", "folge", " erster Art",
                  " zweiter Art", "-Reihe", "s~Gesetz"]
INDEX_INITIALS = "ABCDEFGHJKLMNOPRSTW"


def index_key(rng, vocabulary):
    """A key of one level: a subject term, or a name with initials."""
    if rng.random() < 0.35:
        name = "%s, %s." % (rng.choice(INDEX_SURNAMES), rng.choice(INDEX_INITIALS))
        if rng.random() < 0.2:
            name += "~%s." % rng.choice(INDEX_INITIALS)
        return name
    stem = rng.choice(INDEX_STEMS) + rng.choice(INDEX_SUFFIXES)
    if rng.random() < 0.3:
        stem += " %d" % rng.randrange(vocabulary)
    if rng.random() < 0.05:
        stem = "%d" % rng.randrange(1, 3000)
    if rng.random() < 0.04:
        stem = "\\$" + stem
    return stem


def index_level(rng, vocabulary):
    key = index_key(rng, vocabulary)
    roll = rng.random()
    if roll < 0.08:
        # A sort key of its own, without the markup.
        return "%s@%s" % (re.sub(r"[\\{}~$]", "", key), key)
    if roll < 0.11:
        # A hidden sort key in the text, its '@' quoted.
        return '{%s}"@%s' % (re.sub(r"[\\{}~$\"]", "", key), key)
    if roll < 0.13:
        # A quoted level or actual character in the text.
        return key + rng.choice(['"!', '"@', '"|']) + "x"
    return key


def index_entries(rng, count, vocabulary):
    """`count` \\indexentry lines over keys of `vocabulary` numbers, each key
    met again and again with other pages."""
    lines = []
    keys = []  # entries met before, met again
    while len(lines) < count:
        page = rng.randint(1, 1500)
        if rng.random() < 0.6 and keys:
            entry = rng.choice(keys)
        else:
            levels = [index_level(rng, vocabulary)]
            while len(levels) < 3 and rng.random() < 0.35:
                levels.append(index_level(rng, vocabulary))
            entry = "!".join(levels)
            if len(keys) < 4000:
                keys.append(entry)
            else:
                keys[rng.randrange(len(keys))] = entry
        roll = rng.random()
        if roll < 0.04:
            lines.append("\\indexentry{%s|(}{%d}" % (entry, page))
            lines.append("\\indexentry{%s|)}{%d}" % (entry, page + rng.randint(1, 12)))
            continue
        if roll < 0.10:
            entry += rng.choice(["|textbf", "|textit", "|see{%s}" % index_key(rng, vocabulary),
                                 "|hyperpage"])
        lines.append("\\indexentry{%s}{%d}" % (entry, page))
    return lines[:count]


def to_utf8(line):
    for tex, typed in AS_UTF8:
        line = line.replace(tex, typed)
    return line


def write(directory, name, lines, encoding="latin-1"):
    with open(os.path.join(directory, name + ".mvt"), "w", encoding=encoding) as f:
        f.write("".join(line + "\n" for line in lines))


def main(directory, large):
    rng = random.Random(1827)
    os.makedirs(directory, exist_ok=True)
    typical = [typical_line(rng) for _ in range(LINES)]
    write(directory, "typical", typical)
    write(directory, "identical", [typical[0]] * LINES)
    write(directory, "equal-groups", [equal_group_line(rng, i % 20) for i in range(LINES)])
    write(directory, "empty", [""] * LINES)
    write(directory, "killer", killer(rng))
    with_umlauts = [line for line in typical if "\\\"" in line or "\\ss" in line][:LINES]
    while len(with_umlauts) < LINES:
        with_umlauts += with_umlauts[:LINES - len(with_umlauts)]
    write(directory, "typical-tex", with_umlauts)
    write(directory, "typical-utf8", [to_utf8(line) for line in with_umlauts], "utf-8")
    write(directory, "russian", russian(random.Random(1828)), "utf-8")
    write(directory, "index", index_entries(random.Random(1830), LINES, 500), "utf-8")
    if large:
        shapes = random.Random(1829)
        write(directory, "shared-cyrillic", shared_stretch(shapes, CYRILLIC_TITLE + " ", 3000),
              "utf-8")
        write(directory, "shared-dots", shared_stretch(shapes, ".", 3000))
        write(directory, "notation-variants", notation_variants(shapes))
        write(directory, "markup-authors", markup_authors(shapes))
        write(directory, "deep-braces", deep_braces(shapes))
        write(directory, "digit-prefix", digit_prefix(shapes))
        write(directory, "index-large", index_entries(random.Random(1831), 1200000, 20000),
              "utf-8")
    if not large:
        return
    write(directory, "long-author", long_author(rng))
    write(directory, "typical-4k8", [typical_line(rng, (4860, 4860)) for _ in range(LINES)])
    write(directory, "weightless", weightless_variants(rng))
    write(directory, "common-prefix", common_prefix(rng))
    write(directory, "nested-prefixes", nested_prefixes(rng))
    write(directory, "one-b", one_b(rng))
    write(directory, "typical-10k", [typical_line(rng, (10040, 10040)) for _ in range(LINES)])
    write(directory, "typical-3k", [typical_line(rng, (3000, 3000)) for _ in range(LINES)])
    write(directory, "typical-30k", [typical_line(rng, (30000, 30000)) for _ in range(LINES)])


if __name__ == "__main__":
    main(sys.argv[1], "--large" in sys.argv[2:])
