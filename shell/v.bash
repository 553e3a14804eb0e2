# shellcheck shell=bash
# The v command for bash: the sh one (v.sh), and Tab completion of the
# abbreviations. Put one line in ~/.bashrc:
#
#     . /path/to/v.bash
#
# Tab after `v ab g` offers the names the search would take at that level
# after the words before it; after `v ` alone, the directories of the start
# directory. v.sh is looked for beside this file.

# shellcheck source-path=SCRIPTDIR source=v.sh
if [[ ${BASH_SOURCE[0]} == */* ]]; then . "${BASH_SOURCE[0]%/*}/v.sh"; else . ./v.sh; fi

# A word as the user typed it, its quotes taken off: backslashes, '...'
# and "..." (where \ escapes only $ ` " \ and a line feed). Sets REPLY.
_vtrail_v_unquote() {
  local LC_ALL=C text=$1 quote='' char
  REPLY=
  while [[ -n $text ]]; do
    char=${text:0:1}
    text=${text:1}
    if [[ $quote == "'" ]]; then
      if [[ $char == "'" ]]; then quote=; else REPLY+=$char; fi
    elif [[ $char == \\ ]]; then
      if [[ $quote == '"' && $text != [\$\`\"\\]* ]]; then REPLY+=$char; fi
      REPLY+=${text:0:1}
      text=${text:1}
    elif [[ $quote == '"' ]]; then
      if [[ $char == '"' ]]; then quote=; else REPLY+=$char; fi
    elif [[ $char == "'" || $char == '"' ]]; then
      quote=$char
    else
      REPLY+=$char
    fi
  done
}

# The words of the line up to the cursor: bash cuts a word at ':' too, so a
# drive argument such as d: is joined again.
_vtrail_v_complete() {
  local -a words names
  local LC_ALL=C index word REPLY
  for ((index = 1; index < COMP_CWORD; ++index)); do
    word=${COMP_WORDS[index]}
    if [[ $word == : && ${#words[@]} -gt 0 ]]; then
      words[${#words[@]} - 1]+=:
    else
      _vtrail_v_unquote "$word"
      words+=("$REPLY")
    fi
  done
  word=${COMP_WORDS[COMP_CWORD]}
  [[ $word == : ]] && word=
  _vtrail_v_unquote "$word"
  mapfile -t -d '' names < <(command "${VTRAIL:-vtrail}" --complete "${words[@]}" "$REPLY" 2>/dev/null)
  COMPREPLY=()
  for word in "${names[@]}"; do
    printf -v word '%q' "$word"
    COMPREPLY+=("$word")
  done
  # The names contain the word rather than start with it, and bash puts
  # what they have in common in its place, which may be shorter. One name
  # takes the word's place; names that all go on from the word extend it.
  # Otherwise the word stays as typed, and the second Tab lists the names:
  # each goes behind the word and a slash, which the list leaves off.
  local typed=${COMP_WORDS[COMP_CWORD]}
  [[ $typed == : ]] && typed=
  ((${#COMPREPLY[@]} > 1)) || return 0
  for word in "${COMPREPLY[@]}"; do
    [[ $word == "$typed"* ]] || break
  done
  [[ $word == "$typed"* ]] && return 0
  compopt -o filenames -o nospace
  COMPREPLY=("$typed")
  for word in "${names[@]}"; do
    COMPREPLY+=("$typed/$word")
  done
}
complete -F _vtrail_v_complete v
