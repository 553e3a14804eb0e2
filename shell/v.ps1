# The v command for PowerShell 7 (Windows, Linux, macOS) and Windows
# PowerShell 5.1. Dot-source it from $PROFILE:
#
#     . /path/to/v.ps1
#
# v runs vtrail (on Windows vtrail.exe beside this file, else the one on
# PATH; $env:VTRAIL names another program), takes the directory out of the
# script that vtrail writes, and enters it with Set-Location -LiteralPath.
# Nothing vtrail prints is ever run. Typed again in the directory it led
# to, the same v goes on to the next match; --help, --version and --list
# print what the program prints. $LASTEXITCODE is vtrail's status; after a
# miss $? is false and the location stays. The one variable v keeps is
# $global:__vtrail_cycle, the state of its cycling, which the program hands
# back as hexadecimal digits.

# One command line for a program that takes it apart as the C runtime
# does: each word bare when it can be, else in double quotes, where a
# backslash is doubled only where a quote follows it.
function __vtrail_CommandLine([string[]] $Words) {
    $quoted = foreach ($word in $Words) {
        if ($word -and $word -notmatch '[\s"]') { $word; continue }
        $inner = [regex]::Replace($word, '(\\*)"', { param($m) $m.Groups[1].Value * 2 + '\"' })
        '"' + [regex]::Replace($inner, '(\\+)$', { param($m) $m.Groups[1].Value * 2 }) + '"'
    }
    $quoted -join ' '
}

# The program v and its Tab completion run, and the options that go
# first: PowerShell 7 enters paths of any length, which cmd.exe does not,
# so on Windows the search may go beyond cmd's 258 characters (5.1 may not).
function __vtrail_Program {
    $onWindows = $PSVersionTable.PSEdition -eq 'Desktop' -or $IsWindows
    $program = $env:VTRAIL
    if (-not $program) {
        $program = if ($onWindows) { 'vtrail.exe' } else { 'vtrail' }
        $beside = Join-Path $PSScriptRoot $program
        if ($onWindows -and (Test-Path -LiteralPath $beside)) { $program = $beside }
    }
    $program
}
function __vtrail_Reach {
    if ($PSVersionTable.PSEdition -eq 'Desktop') { @() } else { @('--long-paths') }
}

# An advanced function, so that a miss leaves $? false. PowerShell binds
# its own parameters first: a bare -- and the common parameters (-Verbose,
# -ErrorAction and their abbreviations) are its own; quote them ('-v') to
# look for them.
function v {
    [CmdletBinding(PositionalBinding = $false)]
    param([Parameter(ValueFromRemainingArguments = $true)] [string[]] $Words)
    $onWindows = $PSVersionTable.PSEdition -eq 'Desktop' -or $IsWindows
    $program = __vtrail_Program
    $reach = @(__vtrail_Reach)
    $arguments = @($Words | Where-Object { $null -ne $_ })
    $first = if ($arguments.Count) { $arguments[0] } else { '' }
    if ($first -in '--help', '--version', '--list', '--null', '--complete') {
        # On Windows the names come in the console's code page: UTF-8 here.
        $saved = [Console]::OutputEncoding
        try {
            if ($onWindows) { [Console]::OutputEncoding = [Text.UTF8Encoding]::new($false) }
            & $program @reach @arguments
        } finally {
            [Console]::OutputEncoding = $saved
        }
        return
    }
    # A command line without options, or with --nth or --pick, cycles: the
    # program is handed the state of the last run, and hands back the next
    # on a line of its own.
    if (-not $first.StartsWith('--') -or $first -in @('--', '--nth', '--pick')) {
        $state = if ($global:__vtrail_cycle) { $global:__vtrail_cycle } else { '' }
        $arguments = @('--cycle', $state) + $arguments
    }
    $arguments = $reach + $arguments

    # The script as bytes: standard error and the console stay the user's.
    $start = [System.Diagnostics.ProcessStartInfo]::new($program)
    $start.UseShellExecute = $false
    $start.RedirectStandardOutput = $true
    # The search starts where PowerShell stands, which is not the process's
    # own current directory; PWD is the path as PowerShell shows it.
    $here = (Microsoft.PowerShell.Management\Get-Location -PSProvider FileSystem).ProviderPath
    $start.WorkingDirectory = $here
    if (-not $onWindows) { $start.Environment['PWD'] = $here }
    if ($start.PSObject.Properties['ArgumentList']) {
        foreach ($argument in $arguments) { $start.ArgumentList.Add($argument) }
    } else {
        # Windows PowerShell 5.1 (.NET Framework) has the one line alone.
        $start.Arguments = __vtrail_CommandLine $arguments
    }
    $saved = [Console]::OutputEncoding
    try {
        # On Windows the script comes in the console's code page: UTF-8 here.
        if ($onWindows) { [Console]::OutputEncoding = [Text.UTF8Encoding]::new($false) }
        $process = [System.Diagnostics.Process]::Start($start)
        $buffer = [IO.MemoryStream]::new()
        $process.StandardOutput.BaseStream.CopyTo($buffer)
        $process.WaitForExit()
    } finally {
        [Console]::OutputEncoding = $saved
    }
    $global:LASTEXITCODE = $process.ExitCode
    if ($process.ExitCode -ne 0) {
        # vtrail has said why on the console: $? alone tells the caller.
        $PSCmdlet.WriteError([Management.Automation.ErrorRecord]::new(
                [Exception]::new("vtrail exited with $($process.ExitCode); the location stays"),
                'VtrailMiss', 'ObjectNotFound', $null))
        return
    }
    try {
        $script = [Text.UTF8Encoding]::new($false, $true).GetString($buffer.ToArray())
    } catch {
        $PSCmdlet.WriteError([Management.Automation.ErrorRecord]::new(
                [Exception]::new('PowerShell cannot hold the name of the directory found (not UTF-8); the location stays'),
                'VtrailNotText', 'InvalidData', $null))
        return
    }

    # The dialect is the program's: cmd's from vtrail.exe (a state line
    # "rem ..."), sh's from the POSIX program ("# ...").
    $state = $null
    if ($script -match '^(rem|#) ([0-9a-f]*)\r?\n') {
        $state = $Matches[2]
        $script = $script.Substring($Matches[0].Length)
    }
    $cmdDialect = -not $script.StartsWith("cd '")
    if ($cmdDialect) {
        # An optional drive line, then cd and the path, bare or in double
        # quotes with every % doubled.
        # Without a drive line, the path is on the current drive.
        $drive = (Microsoft.PowerShell.Management\Get-Location).Drive.Name + ':'
        if ($script -match '^(.):\r\n') {
            $drive = $Matches[1] + ':'
            $script = $script.Substring(4)
        }
        if ($script -match '^cd "(.*)"$') {
            $path = $drive + $Matches[1].Replace('%%', '%')
        } elseif ($script -match '^cd ([^"]*)$') {
            $path = $drive + $Matches[1]
        } else {
            Write-Error 'vtrail wrote no cd command; the location stays'
            return
        }
    } else {
        # Only cd '<absolute path>' is taken. Inside the quotes every ' must
        # be the start of '\'' (one quote, written close-escape-reopen).
        if (-not ($script.StartsWith("cd '/") -and $script.EndsWith("'"))) {
            Write-Error 'vtrail wrote no cd command; the location stays'
            return
        }
        $inner = $script.Substring(4, $script.Length - 5)
        if ($inner.Replace("'\''", '').Contains("'")) {
            Write-Error 'vtrail wrote a malformed cd command; the location stays'
            return
        }
        $path = $inner.Replace("'\''", "'")
    }
    # PowerShell reads a backslash as a separator on every platform, so a
    # name that holds one cannot be entered: where Set-Location led
    # elsewhere, v goes back and says so.
    try {
        Microsoft.PowerShell.Management\Set-Location -LiteralPath $path -ErrorAction Stop
    } catch {
        $failed = $true
    }
    $now = (Microsoft.PowerShell.Management\Get-Location -PSProvider FileSystem).ProviderPath
    if ($failed -or ($now -ne $path -and -not $cmdDialect)) {
        if ($now -ne $here) { Microsoft.PowerShell.Management\Set-Location -LiteralPath $here }
        $PSCmdlet.WriteError([Management.Automation.ErrorRecord]::new(
                [Exception]::new('PowerShell cannot enter the directory found; the location stays'),
                'VtrailCannotEnter', 'InvalidArgument', $path))
        return
    }
    if ($state) { $global:__vtrail_cycle = $state }
}

# Tab completes an abbreviation from the names the search would take there
# after the words before it.
Register-ArgumentCompleter -Native -CommandName v -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)
    $program = __vtrail_Program
    $reach = @(__vtrail_Reach)
    $words = @($commandAst.CommandElements | Select-Object -Skip 1 |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition -or $_.Extent.Text -ne $wordToComplete } |
        ForEach-Object { if ($_ -is [System.Management.Automation.Language.StringConstantExpressionAst]) { $_.Value } else { $_.Extent.Text } })
    $names = (& $program @reach --complete @words $wordToComplete 2>$null) -join "`n"
    foreach ($name in $names.Split([char]0, [StringSplitOptions]::RemoveEmptyEntries)) {
        $quoted = "'" + $name.Replace("'", "''") + "'"
        [System.Management.Automation.CompletionResult]::new($quoted, $name, 'ParameterValue', $name)
    }
}
