@echo off
rem v: changes the drive and directory of this cmd session by abbreviation,
rem e.g.  v ab gh  or  v d: e: ab gh. Keep it beside vtrail.exe, in a folder
rem on PATH. vtrail.exe searches and writes a small script; this file runs
rem that script here, and only when a directory was found. Typed again in
rem the directory it led to, the same v goes on to the next match; the one
rem variable it keeps for that is __vtrail_cycle, hexadecimal digits that
rem vtrail.exe hands back. --help, --version and --list print what
rem vtrail.exe prints.
setlocal EnableExtensions DisableDelayedExpansion
set "vtrail_exe=%~dp0vtrail.exe"
if not exist "%vtrail_exe%" set "vtrail_exe=vtrail.exe"

rem vtrail.exe writes in the console's code page, and cmd reads the script
rem in it: for the run it is UTF-8 (65001), which holds every name, and
rem the one found here comes back afterwards. chcp gives the number after
rem a colon, in every language (a period after it in some); without one,
rem nothing is switched. It is called by its whole path: PATH may lack it,
rem or hold another chcp.
set "vtrail_chcp=%SystemRoot%\System32\chcp.com"
set "vtrail_codepage="
for /f "tokens=2 delims=:" %%c in ('"%vtrail_chcp%"') do set "vtrail_codepage=%%c"
if defined vtrail_codepage set "vtrail_codepage=%vtrail_codepage: =%"
if defined vtrail_codepage set "vtrail_codepage=%vtrail_codepage:.=%"
if defined vtrail_codepage for /f "delims=0123456789" %%x in ("%vtrail_codepage%") do set "vtrail_codepage="
rem 0: no console, nothing to switch.
if "%vtrail_codepage%"=="0" set "vtrail_codepage="
if "%vtrail_codepage%"=="65001" set "vtrail_codepage="
if defined vtrail_codepage "%vtrail_chcp%" 65001 >nul

rem Options that print rather than change the directory: the output is the
rem user's, never a script.
set "vtrail_first=%~1"
if "%vtrail_first%"=="--help" goto print
if "%vtrail_first%"=="--version" goto print
if "%vtrail_first%"=="--list" goto print
if "%vtrail_first%"=="--null" goto print
if "%vtrail_first%"=="--complete" goto print
rem A command line without options, or with --nth or --pick, cycles.
set "vtrail_cycles="
if not "%vtrail_first:~0,2%"=="--" set "vtrail_cycles=1"
if "%vtrail_first%"=="--" set "vtrail_cycles=1"
if "%vtrail_first%"=="--nth" set "vtrail_cycles=1"
if "%vtrail_first%"=="--pick" set "vtrail_cycles=1"

rem A folder of its own for this run: md fails when the name is taken.
set /a vtrail_tries=0
:make_folder
set /a vtrail_tries+=1
if %vtrail_tries% gtr 50 (
  echo v: cannot make a temporary folder in "%TEMP%" 1>&2
  if defined vtrail_codepage "%vtrail_chcp%" %vtrail_codepage% >nul
  exit /b 1
)
set "vtrail_dir=%TEMP%\vtrail-%RANDOM%%RANDOM%-%RANDOM%"
rem (set has just cleared errorlevel; md sets it when the name is taken)
md "%vtrail_dir%" 2>nul
if errorlevel 1 goto make_folder

if defined vtrail_cycles goto cycle
"%vtrail_exe%" %* >"%vtrail_dir%\cd.cmd"
goto ran
:cycle
"%vtrail_exe%" --cycle "%__vtrail_cycle%" %* >"%vtrail_dir%\cd.cmd"
:ran
if errorlevel 1 goto failed
rem The script runs here, where delayed expansion is off, so that a ! in
rem the path stays itself whatever the caller's setting. Its first line,
rem when cycling, is a rem with the state to keep.
call "%vtrail_dir%\cd.cmd"
if errorlevel 1 goto failed
set "vtrail_state="
for /f "usebackq tokens=1,2" %%a in ("%vtrail_dir%\cd.cmd") do if "%%a"=="rem" set "vtrail_state=%%b"
rd /s /q "%vtrail_dir%"
if defined vtrail_codepage "%vtrail_chcp%" %vtrail_codepage% >nul
rem endlocal takes the change of directory back, but not the pushd stack:
rem the directory found is pushed here and popped in the caller's scope.
rem That line names no path, so the caller's delayed expansion finds
rem nothing in it to expand; the state is hexadecimal digits alone.
pushd .
if not defined vtrail_state (
  endlocal & popd
  exit /b 0
)
endlocal & set "__vtrail_cycle=%vtrail_state%" & popd
exit /b 0

:failed
rd /s /q "%vtrail_dir%"
if defined vtrail_codepage "%vtrail_chcp%" %vtrail_codepage% >nul
exit /b 1

:print
"%vtrail_exe%" %*
set "vtrail_status=%errorlevel%"
if defined vtrail_codepage "%vtrail_chcp%" %vtrail_codepage% >nul
endlocal & exit /b %vtrail_status%
