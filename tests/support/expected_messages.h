// SPDX-License-Identifier: MIT
// The program's messages as a run must print them, written out by hand for
// the tests that compare standard output and standard error byte for byte.
#ifndef KALMUNEX_TESTS_EXPECTED_MESSAGES_H
#define KALMUNEX_TESTS_EXPECTED_MESSAGES_H

#include <string>

inline std::string unknown_option(const std::string& option) {
    return "\n %%  *** BREAK: Get unknown option \"" + option + "\"!\n";
}

inline std::string unreadable(const std::string& name) {
    return "\n %%  \"" + name + "\" kann nicht gelesen werden.\n";
}

inline std::string refused_output(const std::string& name) {
    return "\n %%  Betriebsystem verhindert Ausgabe in \"" + name +
           "\".\n %%  Gegebenenfalls Schutz gegen \"Uberschreiben entfernen.\n";
}

inline std::string file_incomplete(const std::string& name) {
    return "\n %%  Schreibfehler: Ausgabe in \"" + name + "\" ist unvollst\"andig.\n";
}

inline const std::string same_file = "\n %%  Quelle und Ziel d\"urfen nicht identisch sein.\n";
inline const std::string too_many_names = "\n %%  Zu viele Argumente.\n";
inline const std::string too_large = "Fehler: Datei zu gross.\n";
inline const std::string standard_output_incomplete =
    "\n %%  Schreibfehler: Ausgabe auf die Standard-Ausgabe ist unvollst\"andig.\n";

#endif
