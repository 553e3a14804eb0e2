#!/usr/bin/env bash
# The checks .clang-tidy names report nothing in the program's sources, as
# this build compiles them (its compile_commands.json). The Win32 files are
# compiled by the cross build alone and left out here.
set -euo pipefail
cd "$1"
mapfile -t files < <(ls src/*/*.cpp | grep -v '_win32\.cpp$')
status=0
report=$(clang-tidy -p "$2" --quiet "${files[@]}" 2>&1) || status=$?
# With WarningsAsErrors every finding fails the run.
grep -v '^[0-9]* warnings\? generated\.$' <<<"$report" || true
((status == 0)) && echo "clang-tidy: ${#files[@]} files, nothing reported"
exit "$status"
