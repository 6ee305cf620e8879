// SPDX-License-Identifier: MIT
#include "usage_banner.h"

#include <cstdio>

namespace {

// Each line is printed with "%" for every %s: the first two make the LaTeX
// comment's "%%", the ones before a 1 make the batch file parameter %1.
constexpr const char* banner_lines[] = {
    " %s%s +-----------------------------------------------------------------+\n",
    " %s%s |    KALMUNEX sorts the lines of a file following german rules.   |\n",
    " %s%s |            KALMUNEX is part of MORVENT, Version 1.3.            |\n",
    " %s%s |                                                                 |\n",
    " %s%s | MORVENT.STY ist eine LaTeX-Dokumenten-Stil-Option; siehe dazu   |\n",
    " %s%s | MORVENT.TEX. (LaTeX erzeugt mit MORVENT.STY ein [File].MVT.)    |\n",
    " %s%s |                                                                 |\n",
    " %s%s | KALMUNEX sortiert zeilenweise: Es liest das angegebene File und |\n",
    " %s%s | sortiert Zeichen vor Buchstaben (a vor A ...), dann Zahlen.     |\n",
    " %s%s | ABER: Die LaTeX-Sonderzeichen \\\"a  und  \"a  werden als ae usw.  |\n",
    " %s%s | sortiert und '\\', '{', '}', '^', '`', '-', ' ' nicht gewichtet. |\n",
    " %s%s | {RELEVANT}@ wird wie RELEVANT sortiert, aber nicht ausgegeben.  |\n",
    " %s%s | Option -K ersetzt mehrfach genannte Autoren ab dem 2. Mal.      |\n",
    " %s%s |                                                                 |\n",
    " %s%s | BENUTZUNG:     kalmunex [File].MVT  [[Schreib-File].PHY]        |\n",
    " %s%s | Autor Killing: kalmunex [File].MVT  [[Schreib-File].PHY] -k     |\n",
    " %s%s |                                                                 |\n",
    " %s%s | Falls KALM209.BAT oder KALM2E.BAT fehlen --- sie enthalten:     |\n",
    " %s%s |   IF EXIST %s1.mvt KALMUNEX %s1.mvt %s1.phy                        |\n",
    " %s%s |   IF EXIST %s1.mvt MAKEINDX %s1.mvt                               |\n",
    " %s%s |   IF EXIST %s1.tex CALL [LaTeX] %s1                               |\n",
    " %s%s +-----------------------------------------------------------------+\n",
};

}  // namespace

// Each row of the table serves as a printf format in its own right, so text added to a row must
// write a literal percent sign as %s and bring its own line end. Rows go out in table order, which
// keeps the frame closed at top and bottom.
void print_usage_banner() {
    // Five arguments cover the row that needs the most: two for the margin and three in the
    // KALMUNEX batch line, which prints as "IF EXIST %1.mvt KALMUNEX %1.mvt %1.phy". Rows with
    // fewer %s leave the rest unused, which printf allows; a row with a sixth would read an
    // argument that was not passed, so this list has to grow with it.
    for (const char* line : banner_lines) std::printf(line, "%", "%", "%", "%", "%");
}
