#!/usr/bin/env python3
"""Times whole processes on the same files, interleaved and repeated:
kalmunex IN OUT, LC_ALL=C sort, the de_DE.UTF-8 sort where that locale exists,
and cat as the floor.  Prints medians with min-max, the ratios, and
kalmunex's peak resident memory."""
import os
import statistics
import subprocess
import sys
import time


def run_once(command, input_path, output_path, environment):
    """Wall time of one run; cat reads the input on its standard input."""
    is_cat = command[0] == "cat"
    with open(output_path, "wb") as out, open(input_path, "rb") as source:
        start = time.perf_counter()
        status = subprocess.call(command, stdin=source if is_cat else subprocess.DEVNULL,
                                 stdout=out if is_cat else subprocess.DEVNULL, env=environment)
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: %s" % " ".join(command))
    return elapsed


def peak_memory_kib(command):
    """Peak resident memory by GNU time, whose own small footprint is all the
    child starts with (a child of this Python process would start with
    Python's)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def has_locale(name):
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    return any(entry.lower().replace("-", "") == name.lower().replace("-", "") for entry in listed)


def main(kalmunex, directory, rounds):
    inputs = ["typical", "sorted", "reverse", "identical", "equal-groups", "empty"]
    environment = dict(os.environ)
    tools = {
        "kalmunex": lambda i, o: ([kalmunex, i, o], environment),
        "sort C": lambda i, o: (["sort", i, "-o", o], dict(environment, LC_ALL="C")),
        "cat": lambda i, o: (["cat"], environment),
    }
    if has_locale("de_DE.UTF-8"):
        tools["sort de_DE"] = lambda i, o: (["sort", i, "-o", o], dict(environment, LC_ALL="de_DE.UTF-8"))
    times = {(tool, name): [] for tool in tools for name in inputs}
    output = os.path.join(directory, "out.txt")
    for _ in range(rounds):
        for name in inputs:
            source = os.path.join(directory, name + ".mvt")
            for tool, make in tools.items():
                command, env = make(source, output)
                times[(tool, name)].append(run_once(command, source, output, env) * 1000)
    peak = {name: peak_memory_kib([kalmunex, os.path.join(directory, name + ".mvt"), output])
            for name in inputs}

    def cell(tool, name):
        values = times[(tool, name)]
        return "%.2f (%.2f-%.2f)" % (statistics.median(values), min(values), max(values))

    typical_median = statistics.median(times[("kalmunex", "typical")])
    header = ["input", "size KiB"] + ["%s ms" % tool for tool in tools] + \
             ["kalmunex/sort C", "kalmunex/cat", "kalmunex/own typical", "peak RSS KiB", "RSS limit KiB"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for name in inputs:
        size = os.path.getsize(os.path.join(directory, name + ".mvt"))
        k = statistics.median(times[("kalmunex", name)])
        row = [name, "%.0f" % (size / 1024)] + [cell(tool, name) for tool in tools]
        row += ["%.2f" % (k / statistics.median(times[("sort C", name)])),
                "%.2f" % (k / statistics.median(times[("cat", name)])),
                "%.2f" % (k / typical_median),
                str(peak[name]), "%.0f" % (2 * size / 1024 + 4096)]
        print("| " + " | ".join(row) + " |")
    print("\n%d rounds, interleaved; medians with min-max." % rounds)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 30)
