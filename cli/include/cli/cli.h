// SPDX-License-Identifier: MIT
// The command-line run of kalmunex.
//
//   kalmunex [-K|-k]... [-u|-U]... [-d|-D]... INPUT [OUTPUT]
//   kalmunex [-K|-k]... [-u|-U]... [-d|-D]... -x|-X|-c|-C... INPUT
//
// Sorts the kept lines of INPUT in German order (under -u or -U with UTF-8
// letters weighed as their German transliteration; under -d or -D as a
// German reader expects: TeX read as TeX, names field by field and word by
// word, numbers by value, one order whatever the input's), removes hidden sort
// keys, under -K or -k replaces repeated authors, and writes the result to
// OUTPUT or to standard output.  -x or -X explains the order instead of
// writing it: what the order made of each sorted line and what decided
// between each two; -c or -C checks whether INPUT is in order.  Progress
// and error messages, the explanation and the check's answer are LaTeX
// comment lines on standard output; only a failure to write standard output
// itself is reported on standard error.
#ifndef KALMUNEX_CLI_CLI_H
#define KALMUNEX_CLI_CLI_H

// Runs kalmunex on the process's arguments and returns the exit status, 0 or
// 1.  Throws nothing; running out of memory is reported as a failure.
int run_kalmunex(int argc, char** argv);

#endif
