#!/usr/bin/env bash
# The README's build on a machine without GoogleTest: the program builds on
# its own, and CMake says that the tests were left out.
#   build_without_gtest_test.sh SOURCE_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
source_dir=$(realpath "$1")


cmake -S "$source_dir" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; echo "FAIL: configuring without GoogleTest failed" >&2; exit 1; }
grep -q "GoogleTest was not found, so the tests are left out" "$work/log" ||
  { cat "$work/log" >&2; echo "FAIL: CMake did not say that the tests were left out" >&2; exit 1; }
cmake --build "$work/build" -j2 >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; echo "FAIL: the build failed" >&2; exit 1; }
mkdir -p "$work/tree/abcdef/ghijklm"
[[ $(cd "$work/tree" && "$work/build/vtrail" .ab gh 2>/dev/null) == "cd '$work/tree/abcdef/ghijklm'" ]] ||
  { echo "FAIL: the program built without GoogleTest does not work" >&2; exit 1; }
echo "build without GoogleTest: ok"
