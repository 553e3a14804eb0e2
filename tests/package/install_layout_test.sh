#!/usr/bin/env bash
# Installs a built tree into a fresh prefix and checks what a user gets:
# exactly the expected files, a working program, the guides as written, and a
# man page that man finds and renders without warnings.
#   install_layout_test.sh SOURCE_DIR BUILD_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
source_dir=$(realpath "$1")
build_dir=$2

prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }

# The whole layout, and nothing else (no libraries, no test programs).
expected=(bin/vtrail share/doc/vtrail/v_englsh.txt share/doc/vtrail/v_german.txt
  share/doc/vtrail/copyright share/doc/vtrail/changelog.gz share/man/man1/vtrail.1.gz)
for wrapper in "$source_dir"/shell/v.*; do
  [[ -e $wrapper && $wrapper != */v.cmd ]] || continue
  expected+=("share/vtrail/${wrapper##*/}")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) ||
  fail "installed files differ from the expected layout (< expected, > installed)"

[[ -x $prefix/bin/vtrail ]] || fail "bin/vtrail is not executable"
for wrapper in "$prefix"/share/vtrail/*; do
  [[ -e $wrapper ]] || continue
  cmp -s "$wrapper" "$source_dir/shell/${wrapper##*/}" || fail "${wrapper#"$prefix"/} differs from its source"
done
for guide in v_englsh.txt v_german.txt copyright; do
  cmp -s "$prefix/share/doc/vtrail/$guide" "$source_dir/doc/$guide" || fail "$guide differs from doc/$guide"
done
for page in doc/changelog:share/doc/vtrail/changelog.gz doc/vtrail.1:share/man/man1/vtrail.1.gz; do
  cmp -s <(gzip -dc "$prefix/${page#*:}") "$source_dir/${page%%:*}" || fail "${page#*:} is not ${page%%:*}"
done

# The installed program searches.
mkdir -p "$work/tree/abcdef/ghijklm" "$work/tree/xab/ghost"
status=0
output=$(cd "$work/tree" && "$prefix/bin/vtrail" .ab gh 2>"$work/console") || status=$?
[[ $status == 0 && $output == "cd '$work/tree/abcdef/ghijklm'" ]] ||
  fail "installed vtrail .ab gh: status $status, output [$output]"

# man finds the page from the PATH entry of the prefix, as it does for a user
# with ~/.local/bin on PATH, and by an explicit manual path.
found=$(env -u MANPATH PATH="$prefix/bin:/usr/bin:/bin" man -w 1 vtrail 2>&1) ||
  fail "man -w 1 vtrail with $prefix/bin on PATH: $found"
[[ $found == "$prefix/share/man/man1/vtrail.1.gz" ]] || fail "man -w 1 vtrail found [$found]"
found=$(env -u MANPATH man -M "$prefix/share/man" -w 1 vtrail 2>&1) || fail "man -M: $found"
[[ $found == "$prefix/share/man/man1/vtrail.1.gz" ]] || fail "man -M -w 1 vtrail found [$found]"

# The page renders cleanly and is the vtrail page.
page=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$prefix/share/man/man1/vtrail.1.gz" 2>"$work/warnings") ||
  fail "man -l failed"
[[ ! -s $work/warnings ]] || fail "man --warnings reports: $(cat "$work/warnings")"
grep -q '^NAME' <<<"$page" || fail "rendered page has no NAME section"
grep -q 'vtrail - change directory by abbreviation' <<<"$page" || fail "rendered page has no vtrail NAME line"

finish "install layout: ok"
