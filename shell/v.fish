# The v command for fish. Put one line in ~/.config/fish/config.fish:
#
#     source /path/to/v.fish
#
# v runs vtrail, which finds the directory and writes cd '<path>' to
# standard output, and makes that directory current in this shell. The
# program is vtrail from PATH, or whatever the environment variable VTRAIL
# names.
#
# The script is written in sh's quoting, which fish reads differently (a
# backslash inside single quotes), so it is never run: v takes the path out
# of the single-quoted word, byte for byte, and hands it to the builtin cd.
# The one variable v leaves is the global __vtrail_cycle, the state of its
# cycling, which the program hands back as hexadecimal digits.

function v --description 'Change to the directory vtrail finds by abbreviation'
    set -l program vtrail
    if set -q VTRAIL[1]; and test -n "$VTRAIL[1]"
        set program $VTRAIL[1]
    end
    # Options that print rather than change the directory.
    if contains -- "$argv[1]" --help --version --list --null --complete
        command $program $argv
        return
    end
    # read -z takes the whole output as one string, newlines and all. (A
    # command substitution would do the same, but would not send the
    # program's standard error where v's goes.) A command line without
    # options, or with --nth or --pick, cycles: the program is handed the
    # state of the last run, and hands back the next on a line of its own.
    set -l script
    if string match -q -- '--?*' "$argv[1]"; and not contains -- "$argv[1]" --nth --pick
        command $program $argv | read -z script
    else
        set -l state
        set -q __vtrail_cycle[1]; and set state $__vtrail_cycle[1]
        command $program --cycle "$state" $argv | read -z script
    end
    set -l code $pipestatus[1]
    if test $code -ne 0
        return $code
    end
    set -l state
    if string match -q -- '# *' "$script"
        set state (string split -m 1 -- \n "$script")
        set script (string collect -- $state[2..])
        set state (string sub -s 3 -- $state[1])
    end

    # Only cd '<absolute path>' is taken. Inside the quotes every ' must be
    # the start of '\'' (one quote, written close-escape-reopen); with those
    # taken out, the closing quote is the only one left.
    if not string match -q -- "cd '/*'" "$script"
        echo "v: vtrail wrote no cd command; the directory stays" >&2
        return 1
    end
    set -l quoted (string sub -s 5 -- $script | string collect)
    set -l unblocked (string replace -a -- "'\\''" "" $quoted | string collect)
    if string match -q -- "*'*'" "$unblocked"; or not string match -q -- "*'" "$unblocked"
        echo "v: vtrail wrote a malformed cd command; the directory stays" >&2
        return 1
    end
    # The path and its closing quote, then the path alone: printf writes it
    # without a line end, and string split0 takes it whole.
    set quoted (string replace -a -- "'\\''" "'" $quoted | string collect)
    set -l dir (printf '%.*s' (math (string length -- $quoted) - 1) $quoted | string split0)

    set -l previous $PWD
    builtin cd $dir
    or return
    test -n "$state"; and set -g __vtrail_cycle $state

    # Keep the directory history that cd - and prevd use, as cd does.
    if test "$PWD" != "$previous"
        set -q dirprev[25]
        and set -e dirprev[1]
        if set -qU dirprev
            set -U -a dirprev $previous
        else
            set -g -a dirprev $previous
        end
        if set -qU dirnext
            set -eU dirnext
        else
            set -e dirnext
        end
        if set -qU __fish_cd_direction
            set -U __fish_cd_direction prev
        else
            set -g __fish_cd_direction prev
        end
    end
    return 0
end

# Completion: the names the search takes for the word under the cursor,
# after the words before it, as vtrail --complete gives them.
function __vtrail_v_complete
    set -l program vtrail
    if set -q VTRAIL[1]; and test -n "$VTRAIL[1]"
        set program $VTRAIL[1]
    end
    set -l words (commandline -opc)
    command $program --complete $words[2..] (commandline -ct) 2>/dev/null | string split0
end
complete -c v -f -a '(__vtrail_v_complete)'
