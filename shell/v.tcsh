# The v command for tcsh. Put one line in ~/.tcshrc:
#
#     source /path/to/v.tcsh
#
# v runs vtrail, which finds the directory and writes cd '<path>' to
# standard output, and makes that directory current in this shell. The
# program is vtrail from PATH, or whatever the environment variable VTRAIL
# names. Typed again in the directory it led to, the same v goes on to the
# next match; --help, --version and --list print what the program prints.
#
# Nothing the program writes is run as code. A small sh program (below)
# runs vtrail, takes the path out of the single-quoted word and writes it
# on one line, each line feed in it written as :@: with as many @ as it
# takes for the mark to be found nowhere else; v puts the line feeds back
# and gives the path to tcsh's own chdir, which an alias named cd does not
# touch. An alias holds one line and a sourced file cannot tell its own
# name, so the body of v is kept in a variable, and the alias evaluates that
# text, which is this file's own. It holds no loop, so that v works inside
# one. Besides the alias, v keeps __vtrail_cycle, the state of its cycling
# (hexadecimal digits from the program), and the __vtrail_ variables that
# hold its code.

set __vtrail_nl = '\
'

# Runs the program ($0) with the arguments after the first, and with --cycle
# and the state the first one holds behind a c (n: no cycling). Writes s and
# the exit status; c and the cycling state; then, after a cd script, m and
# the @ of the line feed mark (found nowhere in the path, line feeds or
# not), and x and the path. A single quote is made by
# printf, since the text lives in single quotes here.
set __vtrail_sh = 'q=$(printf "\047"); r=$0; m=$1; shift; if [ "$m" = n ]; then o=$("$r" "$@"; printf " %s" "$?"); else o=$("$r" --cycle "${m#c}" "$@"; printf " %s" "$?"); fi; s=${o##* }; o=${o% *}; printf "s%s\n" "$s"; [ "$s" = 0 ] || exit 0; n=$(printf "\nx"); n=${n%x}; c=; case $o in "# "*) c=${o%%"$n"*}; c=${c#"# "}; o=${o#*"$n"};; esac; printf "c%s\n" "$c"; case $o in "cd $q/"*"$q") ;; *) exit 0;; esac; o=${o#"cd $q"}; o=${o%"$q"}; p=; while :; do case $o in *"$q"*) p=$p${o%%"$q"*}$q; case ${o#*"$q"} in "\\$q$q"*) ;; *) exit 0;; esac; o=${o#*"$q\\$q$q"};; *) break;; esac; done; p=$p$o; k=@; while case $p in *"$k"*) ;; *) false;; esac; do k=$k@; done; printf "m%s\n" "$k"; e=; while :; do case $p in *"$n"*) e=$e${p%%"$n"*}:$k:; p=${p#*"$n"};; *) e=$e$p; break;; esac; done; printf "x%s\n" "$e"'

# The command that puts the line feeds back, in two parts around the @.
# (Outside the body: the if that skips over a part of the body, in an
# interactive shell, reads a backslash before a quote as an escape.)
set __vtrail_unmark = ( 'set __vtrail_path = $__vtrail_path:as/:' ':/\'$__vtrail_nl:q'/:q' )

set __vtrail_body = ''
foreach __vtrail_line ( \
  'if ($?VTRAIL) then' \
  '  set __vtrail_program = $VTRAIL:q' \
  'else' \
  '  set __vtrail_program = vtrail' \
  'endif' \
  'set __vtrail_mode = c' \
  'if ($?__vtrail_cycle) then' \
  '  set __vtrail_mode = c$__vtrail_cycle:q' \
  'endif' \
  'set __vtrail_print = 0' \
  'if ($#__vtrail_argv) then' \
  '  switch ($__vtrail_argv[1]:q)' \
  '  case --help:' \
  '  case --version:' \
  '  case --list:' \
  '  case --null:' \
  '  case --complete:' \
  '    set __vtrail_print = 1' \
  '    breaksw' \
  '  case --?*:' \
  '    set __vtrail_mode = n' \
  '    breaksw' \
  '  endsw' \
  'endif' \
  'set __vtrail_status = 1' \
  'if ($__vtrail_print) then' \
  '  $__vtrail_program:q $__vtrail_argv:q' \
  '  set __vtrail_status = $status' \
  'else' \
  '  set __vtrail_file = "`mktemp`"' \
  '  env LC_ALL=C sh -c $__vtrail_sh:q $__vtrail_program:q $__vtrail_mode:q $__vtrail_argv:q >! $__vtrail_file:q' \
  '  set __vtrail_out = ( "`cat $__vtrail_file:q`" )' \
  '  rm -f $__vtrail_file:q' \
  '  if ($#__vtrail_out) then' \
  '    set __vtrail_status = $__vtrail_out[1]:s/s//' \
  '  endif' \
  '  if ($__vtrail_status == 0 && $#__vtrail_out < 4) then' \
  '    echo "v: vtrail wrote no cd command; the directory stays" > /dev/stderr' \
  '    set __vtrail_status = 1' \
  '  else if ($__vtrail_status == 0) then' \
  '    set __vtrail_path = $__vtrail_out[4]:s/x//:q' \
  '    eval $__vtrail_unmark[1]:q$__vtrail_out[3]:s/m//:q$__vtrail_unmark[2]:q' \
  '    chdir $__vtrail_path:q' \
  '    if ($status) then' \
  '      set __vtrail_status = 1' \
  '    else if ($__vtrail_out[2]:q != c) then' \
  '      set __vtrail_cycle = $__vtrail_out[2]:s/c//:q' \
  '    endif' \
  '  endif' \
  'endif' \
  'unset __vtrail_argv __vtrail_program __vtrail_mode __vtrail_print __vtrail_file __vtrail_out __vtrail_path' \
  'eval "unset __vtrail_status; ( exit $__vtrail_status )"' \
)
  set __vtrail_body = $__vtrail_body:q$__vtrail_line:q$__vtrail_nl:q
end
unset __vtrail_line

alias v 'set __vtrail_argv = (\!*); eval $__vtrail_body:q'
