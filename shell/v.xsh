# The v command for xonsh. Put one line in ~/.xonshrc:
#
#     source /path/to/v.xsh
#
# v runs vtrail, which finds the directory and writes cd '<path>' to
# standard output, and makes that directory current in this shell. The
# program is vtrail from PATH, or whatever the environment variable VTRAIL
# names. Typed again in the directory it led to, the same v goes on to the
# next match; --help, --version and --list print what the program prints.
#
# Nothing the program writes is run as code: v takes the path out of the
# single-quoted word, byte for byte, and hands it to xonsh's own cd, not to
# whatever the alias cd names. The one name it leaves besides the alias is
# __vtrail_cycle, the state of its cycling, which the program hands back as
# hexadecimal digits.


def _vtrail_v(args, stdin=None, stdout=None):
    import os
    import shutil
    import subprocess
    import sys

    import xonsh.dirstack

    # The shell's own environment, not Python's: PATH as set in ~/.xonshrc,
    # the logical PWD, VTRAIL and whatever else vtrail reads.
    env = __xonsh__.env.detype()
    program = env.get("VTRAIL") or "vtrail"
    # Looked up in xonsh's PATH, which expands ~ and $NAME in its entries,
    # then in the PATH the shell was started with, where a directory whose
    # name holds a $ is itself.
    if os.sep not in program:
        program = (
            shutil.which(program, path=env.get("PATH", ""))
            or shutil.which(program, path=os.environ.get("PATH", ""))
            or program
        )

    def run_program(command):
        try:
            return subprocess.run(command, stdout=subprocess.PIPE, env=env)
        except OSError as error:
            print(f"v: {program} cannot be run: {error.strerror}", file=sys.stderr)
            return None

    printing = ("--help", "--version", "--list", "--null", "--complete")
    if args and args[0] in printing:
        # Through the alias's own output, so that a pipe or a redirection
        # of v takes it.
        run = run_program([program, *args])
        if run is None:
            return 1
        out = stdout or sys.stdout
        if hasattr(out, "buffer"):
            out.buffer.write(run.stdout)
        else:
            out.write(os.fsdecode(run.stdout))
        out.flush()
        return run.returncode
    command = [program, *args]
    # A command line without options, or with --nth or --pick, cycles: the
    # program is handed the state of the last run, and hands back the next
    # on a line of its own.
    if not args or not args[0].startswith("--") or args[0] in ("--", "--nth", "--pick"):
        command[1:1] = ["--cycle", __xonsh__.ctx.get("__vtrail_cycle", "")]
    run = run_program(command)
    if run is None:
        return 1
    if run.returncode != 0:
        return run.returncode
    script = run.stdout
    state = None
    if script.startswith(b"# "):
        line, _, script = script.partition(b"\n")
        state = line[2:].decode("ascii", "replace")
    # Only cd '<absolute path>' is taken. Inside the quotes every ' must be
    # the start of '\'' (one quote, written close-escape-reopen).
    if not (script.startswith(b"cd '/") and script.endswith(b"'")):
        print("v: vtrail wrote no cd command; the directory stays", file=sys.stderr)
        return 1
    inner = script[4:-1]
    if b"'" in inner.replace(b"'\\''", b""):
        print("v: vtrail wrote a malformed cd command; the directory stays", file=sys.stderr)
        return 1
    # xonsh keeps the current directory as text: in a directory whose name
    # is not UTF-8 its prompt fails and the shell is gone. Such a name stays
    # out.
    raw = inner.replace(b"'\\''", b"'")
    try:
        raw.decode("utf-8")
    except UnicodeDecodeError:
        print(
            "v: this shell cannot hold the name of the directory found; the directory stays",
            file=sys.stderr,
        )
        return 1
    path = os.fsdecode(raw)
    _, error, status = xonsh.dirstack.cd([path])
    if status:
        print(error, end="", file=sys.stderr)
        return status
    if state:
        __xonsh__.ctx["__vtrail_cycle"] = state
    return 0


aliases["v"] = _vtrail_v
del _vtrail_v
