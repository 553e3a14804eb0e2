# shellcheck shell=sh
# The v command for POSIX shells: sh, dash, mksh, bash, ksh93 and yash. Put
# one line in the shell's start-up file (~/.bashrc, ~/.mkshrc, ~/.kshrc,
# ~/.yashrc, the file named by $ENV):
#
#     . /path/to/v.sh
#
# v runs vtrail, which finds the directory and writes cd '<path>' to
# standard output, and makes that directory current in this shell. The
# program is vtrail from PATH, or whatever the environment variable VTRAIL
# names. Typed again in the directory it led to, the same v goes on to the
# next match; --help, --version and --list print what the program prints.
#
# Nothing the program writes is run as code: v takes the path out of the
# single-quoted word and hands it to the shell's own cd. The function keeps
# its work in its positional parameters and changes no option; the one
# variable it leaves is __vtrail_cycle, the state of its cycling, which the
# program hands back as hexadecimal digits.

# An alias named v would stand in front of the function, and would even
# take the place of its name below.
unalias v 2>/dev/null || :

v() {
  # bash 5.2 garbles a text that holds bytes which are not text in the
  # locale (0xDA and a backslash, say) when it takes a pattern off it: here
  # the texts are bytes.
  # shellcheck disable=SC3043
  [ -z "${BASH_VERSION-}" ] || local LC_ALL=C
  # Options that print rather than change the directory: the output is
  # the user's, never a script.
  case ${1-} in
  --help | --version | --list | --null | --complete)
    command "${VTRAIL:-vtrail}" "$@"
    return
    ;;
  esac

  # A command line without options, or with --nth or --pick, cycles: the
  # program is handed the state of the last run. (A case that fails within
  # an && list ends no shell that exits on errors.)
  case ${1-} in
  --nth | --pick) ;;
  --?*) false ;;
  esac && set -- --cycle "${__vtrail_cycle-}" "$@"
  # The script, a blank, then the program's exit status. The status is
  # printed from inside the if so that errexit cannot end the substitution
  # before it.
  set -- "$(if command "${VTRAIL:-vtrail}" "$@"; then printf ' 0'; else printf ' %s' "$?"; fi)"
  # What stands before the status is nothing or a script, which ends in its
  # closing quote. yash cuts the output short at the first byte that is not
  # text in its locale, which loses the status; a blank and digits in the
  # name before the cut could pass for one, but what is left then ends in
  # something other than a closing quote, or in \'' (an escaped quote,
  # which no closing quote follows).
  case ${1##* } in
  0 | [1-9] | [1-9][0-9] | [1-9][0-9][0-9])
    case ${1% *} in
    *\\\'\' | *[!\']) false ;;
    esac
    ;;
  *) false ;;
  esac || {
    printf '%s\n' "v: this shell cannot hold the name of the directory found; the directory stays" >&2
    return 1
  }
  case ${1##* } in
  0) ;;
  *) return "${1##* }" ;;
  esac

  # The cycling state comes first, on a line of its own: "# " and the
  # digits. It goes into the third parameter, the script into the first.
  set -- "${1% *}"
  case $1 in
  "# "*)
    set -- "${1#*
}" "" "${1%%
*}"
    ;;
  *) set -- "$1" "" "" ;;
  esac

  # Only cd '<absolute path>' is taken; the part between the quotes is
  # unquoted into the second parameter.
  case $1 in
  "cd '/"*"'") ;;
  *)
    printf '%s\n' "v: vtrail wrote no cd command; the directory stays" >&2
    return 1
    ;;
  esac
  set -- "${1#cd \'}" "" "$3"
  set -- "${1%\'}" "" "$3"
  # Inside the quotes, every ' is the start of '\'' (one quote, written
  # close-escape-reopen). bash (4.4 and later) cuts the text at the quotes
  # in one pass: the loop below copies the rest of the text at each quote,
  # and bash's pattern replacement compares at every byte, both slow in
  # bash.
  # shellcheck disable=SC3028,SC3054
  if [ -n "${BASH_VERSION-}" ] &&
    [ $((BASH_VERSINFO[0] * 100 + BASH_VERSINFO[1])) -ge 404 ]; then
    # shellcheck disable=SC3024,SC3043,SC3044,SC3054,SC3030
    {
      local -a v_parts
      local v_path v_at=1
      # The pieces run: text, \, (nothing), text, \, (nothing), text ...;
      # the here-document adds a line feed to the last one.
      mapfile -t -d \' v_parts <<v_end
$1
v_end
      v_parts[${#v_parts[@]} - 1]=${v_parts[${#v_parts[@]} - 1]%?}
      v_path=${v_parts[0]}
      [ $((${#v_parts[@]} % 3)) -eq 1 ] || v_at=-1
      while [ "$v_at" -gt 0 ] && [ "$v_at" -lt "${#v_parts[@]}" ]; do
        if [ "${v_parts[v_at]}" != \\ ] || [ -n "${v_parts[v_at + 1]}" ]; then
          v_at=-1
          break
        fi
        v_path+="'${v_parts[v_at + 2]}"
        v_at=$((v_at + 3))
      done
      if [ "$v_at" -lt 0 ]; then
        printf '%s\n' "v: vtrail wrote a malformed cd command; the directory stays" >&2
        return 1
      fi
      set -- "" "$v_path" "$3"
    }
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
    set -- "${1#*\'\\\'\'}" "$2${1%%\'*}'" "$3"
  done
  command cd "$2$1" || return
  case $3 in
  "# "*) __vtrail_cycle=${3#"# "} ;;
  esac
}
