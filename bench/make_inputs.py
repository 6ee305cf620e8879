#!/usr/bin/env python3
"""Writes the benchmark inputs, 10000 lines each, from a fixed seed."""
import os
import random
import sys

LINES = 10000
SURNAMES = ["M\\\"uller", "Meier", "Schmidt", "Schr\\\"oder", "Wei\\ss{}", "Fu\"s", "Ohm",
            "d'Alembert", "Goethe", "Schiller", "B\\\"ohm", "K\\\"onig", "Stra\"se",
            "Hoffmann", "Wagner", "Becker", "Sch\\\"afer", "Kr\\\"uger", "Zimmermann", "Lang"]
FIRST = ["Hans", "Otto", "Anna", "Georg~Simon", "Johann~Wolfgang", "Friederike", "Karl"]
WORDS = ["Die", "sch\\\"one", "M\\\"ullerin", "Reise", "durch", "Stra\"sen", "und", "Gassen",
         "\\\"Uber", "galvanische", "Kette", "{\\em Briefe}", "Gedichte", "Tagebuch", "Chronik",
         "der", "Stadt", "\\'Etude", "Tr\\\"aume", "Aufs\\\"atze", "1848", "Band~II"]


def typical_line(rng):
    author = "{{%s}{%s}}" % (rng.choice(SURNAMES), rng.choice(FIRST))
    if rng.random() < 0.1:
        author = "{{{%s}@%s}{%s}}" % (rng.choice(SURNAMES).replace("\\", ""),
                                      rng.choice(SURNAMES), rng.choice(FIRST))
    target = rng.randint(80, 150)
    title = []
    line = author
    while len(line) < target - 8:
        title.append(rng.choice(WORDS))
        line = author + "{" + " ".join(title) + "}"
    return (line + "{%d}" % rng.randint(1700, 2000))[:150]


def equal_group_line(rng, group):
    # Every line of a group weighs the same: umlauts in three notations,
    # weightless markup sprinkled in.
    base = "%s %s Gruppe %02d " % (SURNAMES[group], FIRST[group % len(FIRST)], group)
    base = base.replace("\\\"u", "ue").replace("\\\"o", "oe").replace("\\\"a", "ae")
    out = []
    for ch in base + "Brief und Gedicht aus dem Nachlass" * 1:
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


def main(directory):
    rng = random.Random(1827)
    os.makedirs(directory, exist_ok=True)
    typical = [typical_line(rng) for _ in range(LINES)]
    inputs = {
        "typical": typical,
        "identical": ["{{M\\\"uller}{Wilhelm}}{Die sch\\\"one M\\\"ullerin, Gedichte aus dem Nachlass}"] * LINES,
        "equal-groups": [equal_group_line(rng, i % 20) for i in range(LINES)],
        "empty": [""] * LINES,
    }
    for name, lines in inputs.items():
        with open(os.path.join(directory, name + ".mvt"), "w", encoding="latin-1") as f:
            f.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main(sys.argv[1])
