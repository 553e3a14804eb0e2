#!/usr/bin/env bash
# The guides and the man page quote the program's console texts word for
# word. The texts are taken from the program itself, so a changed message
# shows up here until the documents follow.
#   guides_test.sh SOURCE_DIR VTRAIL
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
source_dir=$(realpath "$1")
vtrail=$(realpath "$2")


# Console text of one run; setsid takes the terminal away, so it arrives on
# standard error. Each line ends in LF CR; the CR goes.
console() {
  (cd "$1" && shift && setsid "$vtrail" "$@" 2>&1 >/dev/null) | tr -d '\r' || true
}
mkdir "$work/empty" "$work/gone" "$work/four" "$work/four/ab"{1,2,3,4}
messages=()
while IFS= read -r line; do messages+=("$line"); done < <(
  console "$work/empty"
  console "$work/empty" ab/cd
  console "$work/empty" .ab
  console "$work/empty" 1: 2: ab | tr -d '\n' | sed 's/Sorry.*//; s/^searching \(.\):, \(.\):$/searching X:\n, X:\n/'
  (cd "$work/gone" && rmdir "$work/gone" && setsid "$vtrail" .ab 2>&1 >/dev/null) | tr -d '\r' || true
  console "$work/empty" .ab --list | tail -n 1
  console "$work/four" --nth 9 .ab
  (cd "$work/four" && setsid "$vtrail" .ab 2>&1 >/dev/full) | tr -d '\r' || true
  console "$work/four" --pick .ab
)
((${#messages[@]} == 13)) || fail "expected 13 console lines from the program, got ${#messages[@]}: ${messages[*]}"
# A path longer than the system takes is passed over with a note; the
# documents show the limit of Linux.
messages+=("Directories whose paths are longer than $(($(getconf PATH_MAX /) - 1)) bytes were passed over: a shell cannot enter them by their whole path.")
# Running out of memory cannot be brought about on demand; its text is
# taken from the source.
grep -rqF '"Not enough memory for the search.\n\r"' "$source_dir/src" ||
  fail "the out-of-memory message is no longer in the source"
messages+=("Not enough memory for the search.")
# A directory that does not answer needs a mount that hangs (the hanging
# mounts suite); the documents quote its text with an example path.
grep -rqF '" did not answer within "' "$source_dir/src" &&
  grep -rqF '" s and was passed over.\n\r"' "$source_dir/src" ||
  fail "the text for a directory that did not answer is no longer in the source"
messages+=("/mnt/nas did not answer within 3 s and was passed over.")

page=$(MANWIDTH=200 LC_ALL=C man -l "$source_dir/doc/vtrail.1" 2>/dev/null)
for message in "${messages[@]}"; do
  [[ -n $message ]] || continue
  for guide in v_englsh.txt v_german.txt; do
    grep -qF -- "$message" "$source_dir/doc/$guide" || fail "$guide does not quote: $message"
  done
  grep -qF -- "$message" <<<"$page" || fail "the man page does not quote: $message"
done

finish "guides quote all ${#messages[@]} console texts"
