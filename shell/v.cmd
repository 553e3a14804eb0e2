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
if errorlevel 1 goto failed
rem The script runs here, where delayed expansion is off, so that a ! in
rem the path stays itself whatever the caller's setting.
call "%vtrail_dir%\cd.cmd"
if errorlevel 1 goto failed
rd /s /q "%vtrail_dir%"
rem endlocal takes the change of directory back, but not the pushd stack:
rem the directory found is pushed here and popped in the caller's scope.
rem That line names no path, so the caller's delayed expansion finds
rem nothing in it to expand.
pushd .
endlocal & popd
exit /b 0

:failed
rd /s /q "%vtrail_dir%"
exit /b 1
