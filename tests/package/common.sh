# shellcheck shell=bash
# Sourced by the package tests: strict mode, a work directory that is
# removed at exit (whatever its permissions), and failures that are counted
# and reported, ending the test with `finish`.
#   . "$(dirname "$0")/common.sh"
set -euo pipefail

work=$(mktemp -d)
failures=0

# A test that must undo more at exit (a package it installed) redefines
# this; it runs before the work directory goes.
before_cleanup() { :; }
trap 'before_cleanup; chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Ends the test: status 1 after any failure, else the given line.
finish() {
  ((failures == 0)) || exit 1
  echo "$*"
}
