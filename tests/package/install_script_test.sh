#!/usr/bin/env bash
# tools/install as a user runs it: into ~/.local by default or into a given
# prefix, ending with the start-up line for the user's shell; that line, put
# into the start-up file, gives a fresh shell a working `v`.
#   install_script_test.sh SOURCE_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
source_dir=$(realpath "$1")


# shell, then the expected start-up file and line (with ~ for the home).
cases=(
  "bash|~/.bashrc|. ~/.local/share/vtrail/v.bash"
  "zsh|~/.zshrc|. ~/.local/share/vtrail/v.zsh"
  "fish|~/.config/fish/config.fish|source ~/.local/share/vtrail/v.fish"
  "dash|the file that \$ENV names (ENV=\$HOME/.shrc in ~/.profile, say)|. ~/.local/share/vtrail/v.sh"
  "mksh|~/.mkshrc|. ~/.local/share/vtrail/v.sh"
)
home=$work/home
mkdir -p "$home"
for entry in "${cases[@]}"; do
  IFS='|' read -r shell rc line <<<"$entry"
  # A shell without a wrapper of its own uses the sh one.
  if [[ $shell != fish && ! -f $source_dir/shell/v.$shell ]]; then line=". ~/.local/share/vtrail/v.sh"; fi
  output=$(cd "$work" && env -u PREFIX HOME="$home" SHELL="/usr/bin/$shell" PATH=/usr/bin:/bin \
    "$source_dir/tools/install" 2>&1) || { fail "tools/install for $shell failed: $output"; continue; }
  grep -qxF "Add this line to $rc, then open a new shell:" <<<"$output" ||
    fail "tools/install for $shell does not name $rc: $output"
  grep -qxF "    $line" <<<"$output" || fail "tools/install for $shell does not print [$line]: $output"
  grep -qF "$home/.local/bin is not on PATH" <<<"$output" || fail "no PATH hint: $output"
done
[[ -x $home/.local/bin/vtrail && -f $home/.local/share/man/man1/vtrail.1.gz &&
  -f $home/.local/share/doc/vtrail/v_englsh.txt ]] || fail "the default prefix ~/.local lacks files"

# A relative prefix, given as argument or in PREFIX, lands where it names.
(cd "$work" && env HOME="$home" SHELL=/bin/bash "$source_dir/tools/install" relative >/dev/null 2>&1) ||
  fail "tools/install relative failed"
[[ -x $work/relative/bin/vtrail ]] || fail "tools/install relative did not install into $work/relative"
output=$(cd "$work" && env HOME="$home" SHELL=/bin/bash PATH="$work/env/bin:/usr/bin:/bin" PREFIX=env \
  "$source_dir/tools/install" 2>&1) || fail "PREFIX=env tools/install failed"
[[ -x $work/env/bin/vtrail ]] || fail "PREFIX=env did not install into $work/env"
grep -qxF "    . $work/env/share/vtrail/v.sh" <<<"$output" || grep -qxF "    . $work/env/share/vtrail/v.bash" <<<"$output" ||
  fail "the line for a prefix outside the home does not name it: $output"
grep -q "not on PATH" <<<"$output" && fail "PATH hint although $work/env/bin is on PATH"

# The printed line at work: a fresh interactive bash with it in ~/.bashrc.
if [[ -f $source_dir/shell/v.sh || -f $source_dir/shell/v.bash ]]; then
  line=$(cd "$work" && env HOME="$home" SHELL=/bin/bash "$source_dir/tools/install" 2>/dev/null | sed -n 's/^    //p')
  printf '%s\n' "$line" >"$home/.bashrc"
  mkdir -p "$work/tree/abcdef/ghijklm"
  out=$(cd "$work/tree" && env -i HOME="$home" PATH="$home/.local/bin:/usr/bin:/bin" \
    setsid bash -i -c 'v .ab gh && pwd' 2>"$work/err" </dev/null) || true
  [[ $out == "$work/tree/abcdef/ghijklm" ]] || fail "v from ~/.bashrc printed [$out]: $(cat "$work/err")"
else
  echo "install script: no sh wrapper in shell/ yet; the printed line is checked, not run"
fi

# A prefix with blanks, quotes and other bytes a shell reads as syntax, in
# the home directory and outside it: the printed line, run by each shell,
# gives it a working `v`.
mkdir -p "$work/tree/abcdef/ghijklm"
for prefix in "$work/my tools/it's \$HOME \`x\` (a);b" "$home/odd dir/\$x's"; do
  for shell in bash zsh fish dash mksh ksh yash xonsh elvish nu pwsh tcsh; do
    program=$shell
    [[ $shell != nu ]] || program=$(command -v nu || ls "$source_dir"/build/nushell/node_modules/@nushell/*/bin/nu 2>/dev/null | head -n 1)
    [[ $shell != pwsh ]] || program=$(command -v pwsh || ls "$HOME/.dotnet/tools/pwsh" 2>/dev/null)
    [[ -n $program ]] && command -v "$program" >/dev/null || continue
    line=$(cd "$work" && env -u PREFIX HOME="$home" SHELL="/usr/bin/$shell" "$source_dir/tools/install" "$prefix" 2>/dev/null |
      sed -n 's/^    //p') || { fail "tools/install into [$prefix] for $shell failed"; continue; }
    case $shell in
      fish) script="$line; and v .ab gh; and pwd" ;;
      xonsh) script="$line"$'\nv .ab gh\nprint($PWD)' ;;
      # Without an editor, elvish is given one to hand v to.
      elvish) script="var v~; ${line%)}) &ns=(ns [&edit:=(ns [&add-var~={|n f| set v~ = \$f }])]); v .ab gh; echo \$pwd" ;;
      nu) script="$line; v .ab gh; print (pwd)" ;;
      pwsh) script="$line; v .ab gh; (Get-Location).ProviderPath" ;;
      # An alias is known from the next line on.
      tcsh) script="$line"$'\nv .ab gh && pwd' ;;
      *) script="$line && v .ab gh && pwd" ;;
    esac
    case $shell in
      xonsh) flags=(--no-rc -c) ;;
      elvish) flags=(-norc -c) ;;
      nu) flags=(--no-config-file -c) ;;
      pwsh) flags=(-NoLogo -NoProfile -Command) ;;
      tcsh) flags=(-f -c) ;;
      *) flags=(-c) ;;
    esac
    out=$(cd "$work/tree" && env -i HOME="$home" PATH="$prefix/bin:/usr/bin:/bin" LANG=C.UTF-8 \
      ${DOTNET_ROOT:+DOTNET_ROOT="$DOTNET_ROOT"} \
      "$program" "${flags[@]}" "$script" 2>"$work/err" </dev/null) || true
    [[ $out == "$work/tree/abcdef/ghijklm" ]] ||
      fail "$shell with [$line] printed [$out]: $(cat "$work/err")"
  done
done

# Without HOME and without a prefix there is nowhere to install: it says so
# and installs nothing; with a prefix it needs no HOME.
output=$(cd "$work" && env -u HOME -u PREFIX SHELL=/bin/bash PATH=/usr/bin:/bin \
  "$source_dir/tools/install" 2>&1) && fail "tools/install without HOME succeeded: $output"
grep -qxF "tools/install: HOME is not set: give a prefix (tools/install PREFIX) or set HOME" \
  <<<"$output" || fail "tools/install without HOME says: $output"
(cd "$work" && env -u HOME -u PREFIX SHELL=/bin/bash PATH=/usr/bin:/bin \
  "$source_dir/tools/install" "$work/nohome" >/dev/null 2>&1) ||
  fail "tools/install with a prefix and no HOME failed"
[[ -x $work/nohome/bin/vtrail ]] || fail "tools/install with a prefix and no HOME installed nothing"

# --uninstall takes away what was installed, and nothing else.
touch "$work/nohome/share/doc/vtrail/mine"
(cd "$work" && env -u HOME -u PREFIX PATH=/usr/bin:/bin "$source_dir/tools/install" --uninstall \
  "$work/nohome" >/dev/null 2>&1) || fail "tools/install --uninstall failed"
left=$(cd "$work/nohome" && find . -type f | sort | tr '\n' ' ')
[[ $left == "./share/doc/vtrail/mine " ]] || fail "tools/install --uninstall left: $left"
[[ ! -e $work/nohome/share/vtrail ]] || fail "tools/install --uninstall left share/vtrail"

finish "install script: ok"
