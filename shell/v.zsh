# The v command for zsh. Put one line in ~/.zshrc:
#
#     . /path/to/v.zsh
#
# v runs vtrail, which finds the directory and writes cd '<path>' to
# standard output, and makes that directory current in this shell. The
# program is vtrail from PATH, or whatever the environment variable VTRAIL
# names.
#
# Nothing the program writes is run as code: v takes the path out of the
# single-quoted word and hands it to the builtin cd.

# An alias named v would stand in front of the function.
unalias v 2>/dev/null || :

function v {
  local vtrail_dir
  # The script is read under zsh's default options, byte for byte, whatever
  # the user has set; the cd below runs under the user's options again, so
  # that it behaves as any other cd (auto_pushd, chase_links and the like).
  () {
    emulate -L zsh
    setopt no_multibyte
    local script code
    script=$(command "${VTRAIL:-vtrail}" "$@")
    code=$?
    (( code == 0 )) || return $code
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
  builtin cd -- "$vtrail_dir"
}
