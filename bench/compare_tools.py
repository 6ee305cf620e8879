#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times whole processes on the benchmark inputs, interleaved and repeated,
and prints the figures that the targets name:

- kalmunex beside LC_ALL=C sort, the de_DE.UTF-8 sort where that locale
  exists, and cat as the floor, on the small inputs, each writing to
  standard output;
- the cost of a named output apart: a new one and one replacing an existing
  file, each flushed to the disk before it takes its place;
- every input's cost per byte against a typical-shaped input under the same
  option: the small typical one (an input smaller than it is held to its
  time, since starting the process is most of what small inputs cost), or
  for inputs of 10 MB and more one of about the same size, byte for byte;
- -u on a bibliography typed as UTF-8 against the same one in TeX notation;
- -d against no options on the typical bibliography, and every input under
  -d against the typical one under -d;
- the cost per byte at 300 MB against 30 MB;
- every run's peak resident memory against 1.5 x input + 4 MiB;
- -i on an index of 10000 entries and on one of 1.2 million (46 MiB), each
  beside LC_ALL=C sort on the same file.

    compare_tools.py KALMUNEX DIRECTORY ROUNDS [LARGE_ROUNDS]"""
import os
import statistics
import subprocess
import sys
import time

# name, input file, options, the typical-shaped input it is held to
SMALL = [
    ("typical", "typical", [], "typical"),
    ("sorted", "sorted", [], "typical"),
    ("reverse", "reverse", [], "typical"),
    ("identical", "identical", [], "typical"),
    ("equal-groups", "equal-groups", [], "typical"),
    ("empty", "empty", [], "typical"),
    ("killer", "killer", [], "typical"),
    ("typical -K", "typical", ["-K"], "typical"),
    ("typical-tex", "typical-tex", [], "typical"),
    ("typical-utf8 -u", "typical-utf8", ["-u"], "typical"),
    ("typical -d", "typical", ["-d"], "typical -d"),
    ("identical -d", "identical", ["-d"], "typical -d"),
    ("equal-groups -d", "equal-groups", ["-d"], "typical -d"),
    ("killer -d", "killer", ["-d"], "typical -d"),
    ("typical-utf8 -d", "typical-utf8", ["-d"], "typical -d"),
    ("russian", "russian", [], "typical"),
    ("russian -u", "russian", ["-u"], "typical-utf8 -u"),
    ("russian -d", "russian", ["-d"], "typical -d"),
    ("index -i", "index", ["-i"], "index -i"),
]
LARGE = [
    ("typical-4k8 -K", "typical-4k8", ["-K"], "typical-4k8 -K"),
    ("long-author -K", "long-author", ["-K"], "typical-4k8 -K"),
    ("typical-10k", "typical-10k", [], "typical-10k"),
    ("weightless", "weightless", [], "typical-10k"),
    ("common-prefix", "common-prefix", [], "typical-10k"),
    ("nested-prefixes", "nested-prefixes", [], "typical-3k"),
    ("one-b", "one-b", [], "typical-3k"),
    ("typical-3k", "typical-3k", [], "typical-3k"),
    ("typical-30k", "typical-30k", [], "typical-3k"),
    ("typical-10k -d", "typical-10k", ["-d"], "typical-10k -d"),
    ("weightless -d", "weightless", ["-d"], "typical-10k -d"),
    ("common-prefix -d", "common-prefix", ["-d"], "typical-10k -d"),
    ("typical-3k -d", "typical-3k", ["-d"], "typical-3k -d"),
    ("nested-prefixes -d", "nested-prefixes", ["-d"], "typical-3k -d"),
    ("one-b -d", "one-b", ["-d"], "typical-3k -d"),
    ("typical-3k -u", "typical-3k", ["-u"], "typical-3k -u"),
    ("shared-cyrillic", "shared-cyrillic", [], "typical-3k"),
    ("shared-cyrillic -u", "shared-cyrillic", ["-u"], "typical-3k -u"),
    ("shared-cyrillic -d", "shared-cyrillic", ["-d"], "typical-3k -d"),
    ("shared-dots", "shared-dots", [], "typical-3k"),
    ("shared-dots -u", "shared-dots", ["-u"], "typical-3k -u"),
    ("shared-dots -d", "shared-dots", ["-d"], "typical-3k -d"),
    ("notation-variants", "notation-variants", [], "typical-3k"),
    ("notation-variants -u", "notation-variants", ["-u"], "typical-3k -u"),
    ("notation-variants -d", "notation-variants", ["-d"], "typical-3k -d"),
    ("markup-authors -K", "markup-authors", ["-K"], "typical-4k8 -K"),
    ("deep-braces -K", "deep-braces", ["-K"], "typical-4k8 -K"),
    ("typical-4k8", "typical-4k8", [], "typical-4k8"),
    ("typical-4k8 -d", "typical-4k8", ["-d"], "typical-4k8 -d"),
    ("digit-prefix", "digit-prefix", [], "typical-4k8"),
    ("digit-prefix -d", "digit-prefix", ["-d"], "typical-4k8 -d"),
]
# Every large shape under the other options it concerns too: the sort forms
# for all, -K and its forms for the shapes whose authors are long.
LARGE += [
    ("typical-10k -u", "typical-10k", ["-u"], "typical-10k -u"),
    ("weightless -u", "weightless", ["-u"], "typical-10k -u"),
    ("common-prefix -u", "common-prefix", ["-u"], "typical-10k -u"),
    ("nested-prefixes -u", "nested-prefixes", ["-u"], "typical-3k -u"),
    ("one-b -u", "one-b", ["-u"], "typical-3k -u"),
    ("typical-4k8 -u", "typical-4k8", ["-u"], "typical-4k8 -u"),
    ("digit-prefix -u", "digit-prefix", ["-u"], "typical-4k8 -u"),
    ("typical-4k8 -K -u", "typical-4k8", ["-K", "-u"], "typical-4k8 -K -u"),
    ("typical-4k8 -K -d", "typical-4k8", ["-K", "-d"], "typical-4k8 -K -d"),
] + [
    ("%s%s" % (shape, "".join(" " + option for option in options)), shape, options,
     "typical-4k8" + "".join(" " + option for option in options))
    for shape in ("long-author", "markup-authors", "deep-braces")
    for options in ([], ["-u"], ["-d"], ["-K", "-u"], ["-K", "-d"])
]
# The index ranking on a large index, beside sort and held to the small
# index, which is timed again with it.
LARGE_INDEX = [
    ("index-large -i", "index-large", ["-i"], "index -i"),
    ("index -i", "index", ["-i"], "index -i"),
]


def run_once(command, environment, stdin_path=None, output=None):
    """Milliseconds of one run, to standard output or, with `output`, into
    a new output file."""
    if output and os.path.exists(output):
        os.remove(output)
    with open(stdin_path or os.devnull, "rb") as source:
        start = time.perf_counter()
        status = subprocess.call(command, stdin=source, stdout=subprocess.DEVNULL, env=environment)
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: %s" % " ".join(command))
    return elapsed * 1000


def peak_memory_kib(command):
    """Peak resident memory by GNU time, whose own small footprint is all the
    child starts with."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def has_locale(name):
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    return any(entry.lower().replace("-", "") == name.lower().replace("-", "") for entry in listed)


def cell(values):
    return "%.2f (%.2f-%.2f)" % (statistics.median(values), min(values), max(values))


def measure(kalmunex, directory, cases, rounds, tools):
    """Interleaved rounds: every case, every tool, then again; each run
    writes to standard output."""
    times = {}
    for _ in range(rounds):
        for name, source, options, _ in cases:
            path = os.path.join(directory, source + ".mvt")
            times.setdefault((name, "kalmunex"), []).append(
                run_once([kalmunex] + options + [path], dict(os.environ)))
            for tool, (command, environment, on_stdin) in tools.items():
                times.setdefault((name, tool), []).append(
                    run_once(command(path), environment, path if on_stdin else None))
    return times


def report(kalmunex, directory, cases, times, tools, by_bytes=False):
    """`by_bytes`: every input held to its typical one byte for byte; otherwise
    one smaller than its typical one is held to the typical one's time, where
    starting the process is most of the cost."""
    size = {name: os.path.getsize(os.path.join(directory, source + ".mvt"))
            for name, source, _, _ in cases}
    median = {key: statistics.median(values) for key, values in times.items()}
    header = ["input", "size KiB", "kalmunex ms"] + ["%s ms" % tool for tool in tools]
    header += ["kalmunex/%s" % tool for tool in tools if tool != "cat"]
    header += ["cost per byte vs typical-shaped", "peak RSS KiB", "RSS limit KiB"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for name, source, options, typical in cases:
        k = median[(name, "kalmunex")]
        held_to = median[(typical, "kalmunex")]
        ratio = size[name] / size[typical]
        per_byte = (k / held_to) / (ratio if by_bytes else max(ratio, 1.0))
        path = os.path.join(directory, source + ".mvt")
        peak = peak_memory_kib([kalmunex] + options + [path, os.path.join(directory, "out.txt")])
        row = [name, "%.0f" % (size[name] / 1024), cell(times[(name, "kalmunex")])]
        row += [cell(times[(name, tool)]) for tool in tools]
        row += ["%.2f" % (k / median[(name, tool)]) for tool in tools if tool != "cat"]
        row += ["%.2f" % per_byte, str(peak), "%.0f" % (1.5 * size[name] / 1024 + 4096)]
        print("| " + " | ".join(row) + " |")
    return median, size


def main(kalmunex, directory, rounds, large_rounds):
    environment = dict(os.environ)
    tools = {
        "sort C": (lambda i: ["sort", i], dict(environment, LC_ALL="C"), False),
        "cat": (lambda i: ["cat"], environment, True),
    }
    if has_locale("de_DE.UTF-8"):
        tools["sort de_DE"] = (lambda i: ["sort", i],
                               dict(environment, LC_ALL="de_DE.UTF-8"), False)
    times = measure(kalmunex, directory, SMALL, rounds, tools)
    median, _ = report(kalmunex, directory, SMALL, times, tools)
    print("\n%d rounds, interleaved; milliseconds, median (min-max)." % rounds)
    print("-u on UTF-8 against TeX notation without -u: %.2f"
          % (median[("typical-utf8 -u", "kalmunex")] / median[("typical-tex", "kalmunex")]))
    print("-d against no options on the typical bibliography: %.2f"
          % (median[("typical -d", "kalmunex")] / median[("typical", "kalmunex")]))
    # A named output is flushed to the disk before it takes its place; sort
    # -o makes no such promise, so it is measured apart, interleaved with
    # runs to standard output.
    typical = os.path.join(directory, "typical.mvt")
    made = os.path.join(directory, "made.phy")
    replaced = os.path.join(directory, "replaced.phy")
    run_once([kalmunex, typical, replaced], environment)
    named = {"standard output": [], "a new file": [], "replacing a file": []}
    for _ in range(rounds):
        named["standard output"].append(run_once([kalmunex, typical], environment))
        named["a new file"].append(run_once([kalmunex, typical, made], environment, None, made))
        named["replacing a file"].append(run_once([kalmunex, typical, replaced], environment))
    to_standard = statistics.median(named["standard output"])
    for what, values in named.items():
        print("typical to %s: %s ms, %.2f x to standard output"
              % (what, cell(values), statistics.median(values) / to_standard))
    if large_rounds == 0 or not os.path.exists(os.path.join(directory, "typical-30k.mvt")):
        return
    print()
    times = measure(kalmunex, directory, LARGE, large_rounds, {})
    median, size = report(kalmunex, directory, LARGE, times, {}, by_bytes=True)
    print("\n%d rounds, interleaved; milliseconds, median (min-max)." % large_rounds)
    small = median[("typical-3k", "kalmunex")] / size["typical-3k"]
    large = median[("typical-30k", "kalmunex")] / size["typical-30k"]
    print("cost per byte at 300 MB against 30 MB: %.2f" % (large / small))
    if os.path.exists(os.path.join(directory, "index-large.mvt")):
        index_tools = {"sort C": tools["sort C"]}
        times = measure(kalmunex, directory, LARGE_INDEX, large_rounds, index_tools)
        print()
        report(kalmunex, directory, LARGE_INDEX, times, index_tools)
        print("\n%d rounds, interleaved; milliseconds, median (min-max)." % large_rounds)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]),
         int(sys.argv[4]) if len(sys.argv) > 4 else 0)
