# The v command for zsh. Put one line in ~/.zshrc:
#
#     . /path/to/v.zsh
#
# v runs vtrail, which finds the directory and writes cd '<path>' to
# standard output, and makes that directory current in this shell. The
# program is vtrail from PATH, or whatever the environment variable VTRAIL
# names. Typed again in the directory it led to, the same v goes on to the
# next match; --help, --version and --list print what the program prints.
# Tab completes an abbreviation from the names the search would take there
# (with compinit loaded).
#
# Nothing the program writes is run as code: v takes the path out of the
# single-quoted word and hands it to the builtin cd. The one variable v
# leaves is __vtrail_cycle, the state of its cycling, which the program
# hands back as hexadecimal digits.

# An alias named v would stand in front of the function.
unalias v 2>/dev/null || :

function v {
  # Options that print rather than change the directory.
  case ${1-} in
  (--help|--version|--list|--null|--complete)
    command "${VTRAIL:-vtrail}" "$@"
    return
    ;;
  esac
  local vtrail_dir vtrail_state
  # The script is read under zsh's default options, byte for byte, whatever
  # the user has set; the cd below runs under the user's options again, so
  # that it behaves as any other cd (auto_pushd, chase_links and the like).
  () {
    emulate -L zsh
    setopt no_multibyte
    local script code
    # A command line without options, or with --nth or --pick, cycles: the
    # program is handed the state of the last run, and hands back the next
    # on a line of its own.
    if [[ ${1-} == --?* && ${1-} != --nth && ${1-} != --pick ]]; then
      script=$(command "${VTRAIL:-vtrail}" "$@")
    else
      script=$(command "${VTRAIL:-vtrail}" --cycle "${__vtrail_cycle-}" "$@")
    fi
    code=$?
    (( code == 0 )) || return $code
    if [[ $script == "# "* ]]; then
      vtrail_state=${${script%%$'\n'*}#"# "}
      script=${script#*$'\n'}
    fi
    # Only cd '<absolute path>' is taken. Inside the quotes every ' must be
    # the start of '\'' (one quote, written close-escape-reopen).
    if [[ $script != "cd '/"*"'" ]]; then
      print -ru2 -- "v: vtrail wrote no cd command; the directory stays"
      return 1
    fi
    script=${script#"cd '"}
    script=${script%"'"}
    if [[ ${script//"'\\''"} == *"'"* ]]; then
      print -ru2 -- "v: vtrail wrote a malformed cd command; the directory stays"
      return 1
    fi
    vtrail_dir=${script//"'\\''"/"'"}
  } "$@" || return
  builtin cd -- "$vtrail_dir" || return
  [[ -z $vtrail_state ]] || typeset -g __vtrail_cycle=$vtrail_state
}

# Completion: the names the search takes for the word under the cursor,
# after the words before it, as vtrail --complete gives them.
function _vtrail_v {
  emulate -L zsh
  local -a names
  names=(${(0)"$(command "${VTRAIL:-vtrail}" --complete "${(Q@)words[2,CURRENT-1]}" \
    "${(Q)PREFIX}${(Q)SUFFIX}" 2>/dev/null)"})
  # The names contain the word rather than start with it, in any case of A
  # to Z: a matcher that takes the word anywhere in them, so that zsh lists
  # them and never puts less than the word in its place. The dot of a
  # start-here word stays in front.
  if [[ $PREFIX == .* && ${names[1]-} == .* ]]; then
    compset -P '.'
    names=("${(@)names#.}")
  fi
  compadd -Q -M 'm:{a-zA-Z}={A-Za-z} l:|=* r:|=*' -- "${(q)names[@]}"
}
if (( ${+functions[compdef]} )); then
  compdef _vtrail_v v
fi
