# The v command for elvish. Put one line in ~/.config/elvish/rc.elv:
#
#     eval (slurp < /path/to/v.elv)
#
# v runs vtrail, which finds the directory and writes cd '<path>' to
# standard output, and makes that directory current in this shell. The
# program is vtrail from PATH, or whatever the environment variable VTRAIL
# names. Typed again in the directory it led to, the same v goes on to the
# next match; --help, --version and --list print what the program prints.
# A miss fails as a failing command does in elvish, with an exception.
#
# Nothing the program writes is run as code: v takes the path out of the
# single-quoted word, byte for byte (elvish strings hold any bytes), and
# makes it current through $pwd, which no function named cd can stand in
# front of. The state of the cycling, hexadecimal digits that the program
# hands back, stays inside v.

use str
var cycle = ''

fn v {|@args|
  var program = vtrail
  if (and (has-env VTRAIL) (!=s $E:VTRAIL '')) {
    set program = $E:VTRAIL
  }
  var first = ''
  if (> (count $args) 0) {
    set first = $args[0]
  }
  if (has-value [--help --version --list --null --complete] $first) {
    (external $program) $@args
    return
  }
  # A command line without options, or with --nth or --pick, cycles: the
  # program is handed the state of the last run, and hands back the next
  # on a line of its own.
  var script = (
    if (and (str:has-prefix $first --) (not (has-value [-- --nth --pick] $first))) {
      (external $program) $@args | slurp
    } else {
      (external $program) --cycle $cycle $@args | slurp
    }
  )
  var state = ''
  if (str:has-prefix $script '# ') {
    var parts = [(str:split &max=2 "\n" $script)]
    set state = (str:trim-prefix $parts[0] '# ')
    set script = $parts[1]
  }
  # Only cd '<absolute path>' is taken. Inside the quotes every ' must be
  # the start of '\'' (one quote, written close-escape-reopen).
  if (or (not (str:has-prefix $script "cd '/")) (not (str:has-suffix $script "'"))) {
    fail 'v: vtrail wrote no cd command; the directory stays'
  }
  var inner = (str:trim-suffix (str:trim-prefix $script "cd '") "'")
  if (str:contains (str:replace "'\\''" '' $inner) "'") {
    fail 'v: vtrail wrote a malformed cd command; the directory stays'
  }
  set pwd = (str:replace "'\\''" "'" $inner)
  if (!=s $state '') {
    set cycle = $state
  }
}

# What eval runs keeps its names to itself: v goes to the prompt's own
# namespace.
edit:add-var v~ $v~
