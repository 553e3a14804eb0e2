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
# name, so what v does before and after the program is kept in two
# variables, and the alias evaluates that text, which is this file's own.
# It holds no loop, so that v works inside one. Besides the alias, v keeps
# __vtrail_cycle, the state of its cycling (hexadecimal digits from the
# program), and the __vtrail_ variables that hold its code.

set __vtrail_nl = '\
'

# Runs the program (the first argument, behind a p) with the arguments
# after the third, and with --cycle and the state the third one holds
# behind a c (n: no cycling). The printing options give the terminal to
# the program, and any other option but --nth and --pick turns cycling
# off. For the rest it writes what v reads to the temporary file that the
# second argument names behind an f, and removes the file if v is
# interrupted: s and the exit status; c and the cycling state; then, after
# a cd script, m and the @ of the line feed mark (found nowhere in the
# path, line feeds or not), and x and the path. The p and f keep an empty
# value a word of its own. A single quote is made by printf, since the
# text lives in single quotes here.
set __vtrail_sh = 'r=${0#p}; f=${1#f}; m=$2; shift 2; case $1 in --help|--version|--list|--null|--complete) [ -z "$f" ] || rm -f "$f"; exec "$r" "$@";; --nth|--pick) ;; --?*) m=n;; esac; nofile() { [ -z "$f" ] || rm -f "$f"; printf "v: could not make a temporary file; the directory stays\n" >&2; exit 1; }; [ -n "$f" ] || nofile; trap "rm -f \"\$f\"; exit 130" INT; trap "rm -f \"\$f\"; exit 143" TERM; trap "rm -f \"\$f\"; exit 129" HUP; if [ "$m" = n ]; then o=$("$r" "$@"; printf " %s" "$?"); else o=$("$r" --cycle "${m#c}" "$@"; printf " %s" "$?"); fi; LC_ALL=C; export LC_ALL; n=$(printf "\nx"); n=${n%x}; q=$(printf "\047"); put() { printf "%s" "$w" 2>/dev/null > "$f" || nofile; exit 0; }; s=${o##* }; o=${o% *}; w=s$s$n; [ "$s" = 0 ] || put; c=; case $o in "# "*) c=${o%%"$n"*}; c=${c#"# "}; o=${o#*"$n"};; esac; w=${w}c$c$n; case $o in "cd $q/"*"$q") ;; *) put;; esac; o=${o#"cd $q"}; o=${o%"$q"}; p=; while :; do case $o in *"$q"*) p=$p${o%%"$q"*}$q; case ${o#*"$q"} in "\\$q$q"*) ;; *) put;; esac; o=${o#*"$q\\$q$q"};; *) break;; esac; done; p=$p$o; k=@; while case $p in *"$k"*) ;; *) false;; esac; do k=$k@; done; e=; while :; do case $p in *"$n"*) e=$e${p%%"$n"*}:$k:; p=${p#*"$n"};; *) e=$e$p; break;; esac; done; w=${w}m$k${n}x$e$n; put'

# The command that puts the line feeds back, in two parts around the @.
# (Outside the body: the if that skips over a part of the body, in an
# interactive shell, reads a backslash before a quote as an escape.)
set __vtrail_unmark = ( 'set __vtrail_path = $__vtrail_path:as/:' ':/\'$__vtrail_nl:q'/:q' )

# v is an alias: the program is run in the alias itself, with the words
# typed (\!*), since a list variable drops its empty words when it is
# expanded. What comes before and after it is text that the alias
# evaluates, kept in two variables.
set __vtrail_before = ''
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
  'set __vtrail_file = "`mktemp -q`"' \
)
  set __vtrail_before = $__vtrail_before:q$__vtrail_line:q$__vtrail_nl:q
end
set __vtrail_after = ''
foreach __vtrail_line ( \
  'if ($__vtrail_file:q != "") then' \
  '  if (-s $__vtrail_file:q) then' \
  '    set __vtrail_out = ( "`cat $__vtrail_file:q`" )' \
  '    set __vtrail_status = $__vtrail_out[1]:s/s//' \
  '    if ($__vtrail_status == 0 && $#__vtrail_out < 4) then' \
  '      echo "v: vtrail wrote no cd command; the directory stays" > /dev/stderr' \
  '      set __vtrail_status = 1' \
  '    else if ($__vtrail_status == 0) then' \
  '      set __vtrail_path = $__vtrail_out[4]:s/x//:q' \
  '      eval $__vtrail_unmark[1]:q$__vtrail_out[3]:s/m//:q$__vtrail_unmark[2]:q' \
  '      chdir $__vtrail_path:q' \
  '      if ($status) then' \
  '        set __vtrail_status = 1' \
  '      else if ($__vtrail_out[2]:q != c) then' \
  '        set __vtrail_cycle = $__vtrail_out[2]:s/c//:q' \
  '      endif' \
  '    endif' \
  '  endif' \
  '  rm -f $__vtrail_file:q' \
  'endif' \
  'unset __vtrail_program __vtrail_mode __vtrail_file __vtrail_out __vtrail_path' \
  'eval "unset __vtrail_status; ( exit $__vtrail_status )"' \
)
  set __vtrail_after = $__vtrail_after:q$__vtrail_line:q$__vtrail_nl:q
end
unset __vtrail_line

alias v 'eval $__vtrail_before:q; sh -c $__vtrail_sh:q p$__vtrail_program:q f$__vtrail_file:q $__vtrail_mode:q \!*; set __vtrail_status = $status; eval $__vtrail_after:q'
