# The v command for nushell. Put one line in config.nu:
#
#     source /path/to/v.nu
#
# v runs vtrail, which finds the directory and writes cd '<path>' to
# standard output, and makes that directory current in this shell. The
# program is vtrail from PATH, or whatever the environment variable VTRAIL
# names. Typed again in the directory it led to, the same v goes on to the
# next match; --help, --version and --list print what the program prints.
# A miss fails as a failing command does in nushell.
#
# Nothing the program writes is run as code: v takes the path out of the
# single-quoted word and hands it to the built-in cd (%cd, whatever cd
# names). nushell keeps names as text: a directory whose name is not UTF-8
# cannot be held at all, and one whose name its cd alters (a final tab or
# line feed, control characters) cannot be entered; v says so and stays. The one variable v keeps is
# $env.__vtrail_cycle, the state of its cycling, which the program hands
# back as hexadecimal digits.

# Fails with the status as a failing external command does: silently at
# the prompt, with $env.LAST_EXIT_CODE set, and caught by try.
def __vtrail_fail [status: int] { ^sh -c 'exit "$1"' sh $status }

def --env --wrapped v [...args: string] {
  let program = if ($env.VTRAIL? | default '' | is-empty) { 'vtrail' } else { $env.VTRAIL }
  let first = ($args | get 0? | default '')
  if $first in [--help --version --list --null --complete] {
    run-external $program ...$args
    return
  }
  # A command line without options, or with --nth or --pick, cycles: the
  # program is handed the state of the last run, and hands back the next
  # on a line of its own.
  let cycling = not (($first | str starts-with '--') and not ($first in ['--' '--nth' '--pick']))
  let command = if $cycling {
    ['--cycle' ($env.__vtrail_cycle? | default '') ...$args]
  } else {
    $args
  }
  let run = (do { run-external $program ...$command } | complete)
  # Without a terminal the program's messages come on standard error.
  if ($run.stderr | is-not-empty) { print -e -n $run.stderr }
  # A miss, Esc in the picker or Ctrl-C (a signal, below 0; 130 as in
  # other shells) is no fault of v: the program has said what there is to
  # say, and v fails as a failing command does in nushell, without a word.
  if $run.exit_code != 0 {
    __vtrail_fail (if $run.exit_code < 0 { 130 } else { $run.exit_code })
    return
  }
  if ($run.stdout | describe) == 'binary' {
    error make --unspanned {
      msg: 'v: nushell cannot hold the name of the directory found (not UTF-8); the directory stays'
    }
  }
  mut script = $run.stdout
  mut state = ''
  if ($script | str starts-with '# ') {
    let parts = ($script | split row --number 2 "\n")
    $state = ($parts.0 | str replace '# ' '')
    $script = $parts.1
  }
  # Only cd '<absolute path>' is taken. Inside the quotes every ' must be
  # the start of '\'' (one quote, written close-escape-reopen).
  if not (($script | str starts-with "cd '/") and ($script | str ends-with "'")) {
    error make --unspanned { msg: 'v: vtrail wrote no cd command; the directory stays' }
  }
  let inner = ($script | str replace --regex "^cd '" '' | str replace --regex "'$" '')
  if ($inner | str replace --all "'\\''" '' | str contains "'") {
    error make --unspanned { msg: 'v: vtrail wrote a malformed cd command; the directory stays' }
  }
  # nushell's cd alters some names (it drops a final tab or line feed and
  # control characters): where it led elsewhere, v goes back and says so.
  let path = ($inner | str replace --all "'\\''" "'")
  let before = $env.PWD
  let entered = try { %cd $path; $env.PWD == $path } catch { false }
  if not $entered {
    %cd $before
    error make --unspanned {
      msg: "v: nushell's cd cannot enter the name of the directory found; the directory stays"
    }
  }
  if $state != '' { $env.__vtrail_cycle = $state }
}
