@echo off
rem SPDX-License-Identifier: MIT
rem kalm2e.cmd: the tool chain for a LaTeX document that writes an entry file
rem for kalmunex, on Windows; the twin of the POSIX script kalm2e.  After a
rem LaTeX run has written NAME.mvt, it sorts NAME.mvt into NAME.phy with
rem kalmunex, builds the index NAME.ind from the \indexentry lines of NAME.mvt
rem with makeindex, and runs LaTeX on NAME.tex again; each step only when its
rem input exists, and it stops with the status of the first step that fails.
rem Under -d, kalmunex -i first ranks the index entries in -d order into
rem NAME.kix, and makeindex typesets that with the German index style
rem kalmunex.ist, the one beside this file or else the one TeX finds.
rem
rem KALMUNEX, MAKEINDEX and LATEX hold the command lines that run the three
rem programs (default: the kalmunex.exe beside this file, else kalmunex;
rem makeindex; latex), options included.
setlocal EnableExtensions

set "options="
set "name="
set "reading="
:arguments
if "%~1"=="" goto named
if "%~1"=="-h" goto help
if "%~1"=="--help" goto help
if "%~1"=="--" goto dashes
set "option="
if "%~1"=="-K" set "option= -K"
if "%~1"=="-k" set "option= -K"
if "%~1"=="-u" set "option= -u"
if "%~1"=="-U" set "option= -u"
if "%~1"=="-d" set "option= -d"
if "%~1"=="-D" set "option= -d"
if "%option%"==" -d" set "reading=yes"
if defined option goto take_option
set "argument=%~1"
if "%argument:~0,1%"=="-" goto unknown
if defined name goto usage
set "name=%~1"
shift
goto arguments

:take_option
set "options=%options%%option%"
shift
goto arguments

:unknown
echo kalm2e: unknown option %~1 1>&2
goto usage

:dashes
shift
if defined name goto usage
if "%~1"=="" goto usage
set "name=%~1"
shift
if not "%~1"=="" goto usage

:named
if not defined name goto usage
if /i "%name:~-4%"==".tex" set "name=%name:~0,-4%"
if /i "%name:~-4%"==".mvt" set "name=%name:~0,-4%"
rem A name that begins with "-" would be read as an option by every program.
if "%name:~0,1%"=="-" set "name=.\%name%"
if exist "%name%.tex" goto found
if exist "%name%.mvt" goto found
echo kalm2e: neither %name%.tex nor %name%.mvt exists 1>&2
exit /b 1

:found
rem kalmunex.exe beside this file (the unpacked zip, wherever it is), else
rem kalmunex from the PATH.
if not defined KALMUNEX if exist "%~dp0kalmunex.exe" set KALMUNEX="%~dp0kalmunex.exe"
if not defined KALMUNEX set "KALMUNEX=kalmunex"
if not defined MAKEINDEX set "MAKEINDEX=makeindex"
if not defined LATEX set "LATEX=latex"
if not exist "%name%.mvt" goto typeset
%KALMUNEX%%options% "%name%.mvt" "%name%.phy"
if errorlevel 1 exit /b %errorlevel%
if defined reading goto ranked_index
rem Only the \indexentry lines are makeindex's; the status is makeindex's.
findstr /b /l /c:"\indexentry" "%name%.mvt" | %MAKEINDEX% -o "%name%.ind" -t "%name%.ilg"
if errorlevel 1 exit /b %errorlevel%
goto typeset

:ranked_index
rem The index style beside this file, else the one makeindex finds by its
rem name where TeX finds its files.
set "style=kalmunex.ist"
if exist "%~dp0kalmunex.ist" set "style=%~dp0kalmunex.ist"
%KALMUNEX% -i "%name%.mvt" "%name%.kix"
if errorlevel 1 exit /b %errorlevel%
%MAKEINDEX% -s "%style%" -o "%name%.ind" -t "%name%.ilg" "%name%.kix"
if errorlevel 1 exit /b %errorlevel%

:typeset
if not exist "%name%.tex" exit /b 0
%LATEX% "%name%"
if errorlevel 1 exit /b %errorlevel%
exit /b 0

:usage
echo usage: kalm2e [-K^|-k] [-u^|-U] [-d^|-D] NAME   (NAME, NAME.tex or NAME.mvt) 1>&2
exit /b 2

:help
echo usage: kalm2e [-K^|-k] [-u^|-U] [-d^|-D] NAME   (NAME, NAME.tex or NAME.mvt)
echo.
echo Runs, each when its input exists:
echo   kalmunex [-K] [-u] [-d] NAME.mvt NAME.phy   sort the entries
echo   makeindex -o NAME.ind -t NAME.ilg          the index, from the \indexentry lines
echo   latex NAME                                 typeset again
echo and stops with the failing program's status.  Under -d the index is made by
echo   kalmunex -i NAME.mvt NAME.kix              rank the index entries in -d order
echo   makeindex -s kalmunex.ist -o NAME.ind -t NAME.ilg NAME.kix
echo.
echo   -K, -k   replace repeated authors by \Ikillname{}
echo   -u, -U   weigh UTF-8 letters as their German transliteration
echo   -d, -D   sort as a German reader expects (implies -u); the index too,
echo            with letter headings
echo   -h, --help  show this text
echo.
echo KALMUNEX, MAKEINDEX and LATEX hold the command lines to run instead, for
echo example set LATEX=pdflatex -interaction=nonstopmode
exit /b 0
