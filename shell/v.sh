# shellcheck shell=sh
# The v command for POSIX shells: sh, dash, mksh, bash. Put one line in
# the shell's start-up file (~/.bashrc, ~/.mkshrc, the file named by $ENV):
#
#     . /path/to/v.sh
#
# v runs vtrail, which finds the directory and writes cd '<path>' to
# standard output, and makes that directory current in this shell. The
# program is vtrail from PATH, or whatever the environment variable VTRAIL
# names.
#
# Nothing the program writes is run as code: v takes the path out of the
# single-quoted word and hands it to the shell's own cd. The function keeps
# its state in its positional parameters, so it leaves no variable behind
# and changes no option.

# An alias named v would stand in front of the function, and would even
# take the place of its name below.
unalias v 2>/dev/null || :

v() {
  # The script, a blank, then the program's exit status. The status is
  # printed from inside the if so that errexit cannot end the substitution
  # before it.
  set -- "$(if command "${VTRAIL:-vtrail}" "$@"; then printf ' 0'; else printf ' %s' "$?"; fi)"
  case ${1##* } in
  0) ;;
  *) return "${1##* }" ;;
  esac

  # Only cd '<absolute path>' is taken; the part between the quotes is
  # unquoted into the second parameter.
  case ${1% *} in
  "cd '/"*"'") ;;
  *)
    printf '%s\n' "v: vtrail wrote no cd command; the directory stays" >&2
    return 1
    ;;
  esac
  set -- "${1% *}"
  set -- "${1#cd \'}"
  set -- "${1%\'}" ""
  # Inside the quotes, every ' is the start of '\'' (one quote, written
  # close-escape-reopen). bash replaces them all in one pass: the loop
  # below copies the rest at each quote, which bash does slowly.
  if [ -n "${BASH_VERSION-}" ]; then
    # shellcheck disable=SC3060 # only where the shell has it
    case ${1//"'\''"/} in
    *\'*)
      printf '%s\n' "v: vtrail wrote a malformed cd command; the directory stays" >&2
      return 1
      ;;
    esac
    # shellcheck disable=SC3060
    set -- "" "${1//"'\''"/"'"}"
  fi
  while :; do
    case $1 in
    *\'*) ;;
    *) break ;;
    esac
    case ${1#*\'} in
    \\\'\'*) ;;
    *)
      printf '%s\n' "v: vtrail wrote a malformed cd command; the directory stays" >&2
      return 1
      ;;
    esac
    set -- "${1#*\'\\\'\'}" "$2${1%%\'*}'"
  done
  command cd "$2$1" || return
}
