// SPDX-License-Identifier: MIT
// Internal to cli: the run's console messages, each one format.  Every line
// but the one of message_too_large begins with the message prefix, which makes
// it a LaTeX comment; the prefix is always passed as an argument so that its
// percent signs print as they stand.
#ifndef KALMUNEX_CLI_MESSAGES_H
#define KALMUNEX_CLI_MESSAGES_H

inline constexpr char message_prefix[] = " %% ";

// message_prefix, the argument
inline constexpr char message_unknown_option[] = "\n%s *** BREAK: Get unknown option \"%s\"!\n";
// message_prefix
inline constexpr char message_same_file[] = "\n%s Quelle und Ziel d\"urfen nicht identisch sein.\n";
// message_prefix
inline constexpr char message_too_many_names[] = "\n%s Zu viele Argumente.\n";
// message_prefix, input name
inline constexpr char message_input_unreadable[] = "\n%s \"%s\" kann nicht gelesen werden.\n";
// message_prefix, output name; then message_output_hint with message_prefix
inline constexpr char message_output_refused[] =
    "\n%s Betriebsystem verhindert Ausgabe in \"%s\".\n";
inline constexpr char message_output_hint[] =
    "%s Gegebenenfalls Schutz gegen \"Uberschreiben entfernen.\n";
// no arguments, no prefix
inline constexpr char message_too_large[] = "Fehler: Datei zu gross.\n";

// The progress lines; they make whole lines only together.
// message_prefix, input name
inline constexpr char message_sorting[] = "\n%s  KALMUNEX sortiert \"%s\" alphabetisch";
// message_prefix; then message_killing_with with message_prefix and kill_name
inline constexpr char message_killing[] =
    "\n%s  --- wobei mehrfach genannte Autoren bei wiederholter Nennung\n";
inline constexpr char message_killing_with[] = "%s      durch %s ersetzt werden";
inline constexpr char message_sorting_done[] = ".\n";
// message_prefix; then message_output_to_standard, or message_output_to_file
// with the output name
inline constexpr char message_output[] = "%s   Ausgabe ";
inline constexpr char message_output_to_standard[] = "auf die Standard-Ausgabe.\n";
inline constexpr char message_output_to_file[] = "in \"%s\".\n";

// An index entry that -i passes on as it is; on standard error.
// message_prefix, input name, line number, what is wrong
inline constexpr char message_faulty_index_entry[] =
    "\n%s \"%s\", Zeile %s: %s; unver\"andert weitergegeben.\n";

// -c and -x: the answer and the explanation, lines of their own.
// message_prefix, input name, the order's name
inline constexpr char message_in_order[] = "\n%s  KALMUNEX: \"%s\" is in order (%s).\n";
// message_prefix, input name, the order's name, the later line's number, the
// earlier line's number
inline constexpr char message_out_of_order[] =
    "\n%s  KALMUNEX: \"%s\" is not in order (%s): line %s must stand before line %s.\n";
// message_prefix, a line of the explanation
inline constexpr char message_explanation[] = "%s  %s\n";

// The output could not be written whole.  message_prefix, output name
inline constexpr char message_file_incomplete[] =
    "\n%s Schreibfehler: Ausgabe in \"%s\" ist unvollst\"andig.\n";
// message_prefix; goes to standard error, since standard output failed
inline constexpr char message_standard_output_incomplete[] =
    "\n%s Schreibfehler: Ausgabe auf die Standard-Ausgabe ist unvollst\"andig.\n";

#endif
