@echo off
rem v: changes the drive and directory of this cmd session by abbreviation,
rem e.g.  v ab gh  or  v d: e: ab gh. Keep it beside vtrail.exe, in a folder
rem on PATH. vtrail.exe searches and writes a small script; this file runs
rem that script here, and only when a directory was found.
setlocal EnableExtensions DisableDelayedExpansion
set "vtrail_exe=%~dp0vtrail.exe"
if not exist "%vtrail_exe%" set "vtrail_exe=vtrail.exe"

rem A folder of its own for this run: md fails when the name is taken.
set /a vtrail_tries=0
:make_folder
set /a vtrail_tries+=1
if %vtrail_tries% gtr 50 (
  echo v: cannot make a temporary folder in "%TEMP%" 1>&2
  exit /b 1
)
set "vtrail_dir=%TEMP%\vtrail-%RANDOM%%RANDOM%-%RANDOM%"
rem (set has just cleared errorlevel; md sets it when the name is taken)
md "%vtrail_dir%" 2>nul
if errorlevel 1 goto make_folder

"%vtrail_exe%" %* >"%vtrail_dir%\cd.cmd"
if errorlevel 1 (
  rd /s /q "%vtrail_dir%"
  exit /b 1
)
rem The script must run after endlocal, or endlocal would take the change
rem of directory back; the folder's name is expanded before that.
endlocal & call "%vtrail_dir%\cd.cmd" & rd /s /q "%vtrail_dir%"
