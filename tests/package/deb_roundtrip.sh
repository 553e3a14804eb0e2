#!/usr/bin/env bash
# The shells started below expand their own variables.
# shellcheck disable=SC2016

# The Debian package, end to end on this machine: build it with CPack,
# install it with dpkg -i, use `v` from fresh shells that read the start-up
# line a user adds, and remove it with dpkg -r, leaving nothing behind.
# Needs root; skips with a message otherwise, or when a vtrail package is
# installed already (it is left alone).
#   deb_roundtrip.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
build_dir=$(realpath "$1")

skip() {
  echo "deb round trip: skipped ($*)"
  exit 0
}
[[ $(id -u) == 0 ]] || skip "installing a package needs root"
command -v dpkg >/dev/null 2>&1 || skip "dpkg is not available: not a Debian system"
package_state() { dpkg-query -W -f='${db:Status-Status}' vtrail 2>/dev/null || true; }
case $(package_state) in
  '' | not-installed) ;;
  *) skip "a vtrail package is on this machine already ($(package_state)); it is left alone" ;;
esac

installed=0
before_cleanup() {
  if ((installed)); then dpkg -r vtrail >/dev/null 2>&1 || true; fi
}

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(echo "$work"/packages/vtrail_*.deb)
[[ -f $deb ]] || { echo "FAIL: cpack made no vtrail_*.deb" >&2; exit 1; }

# What the package holds, owned by root.
dpkg-deb -c "$deb" >"$work/contents"
files=$(awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' "$work/contents")
for path in /usr/bin/vtrail /usr/share/doc/vtrail/v_englsh.txt /usr/share/doc/vtrail/v_german.txt \
  /usr/share/doc/vtrail/copyright /usr/share/doc/vtrail/changelog.gz /usr/share/man/man1/vtrail.1.gz; do
  grep -qxF "$path" <<<"$files" || fail "the package lacks $path"
done
awk '$2 != "root/root" {found = 1} END {exit found}' "$work/contents" ||
  fail "the package holds files not owned by root: $(awk '$2 != "root/root"' "$work/contents")"
[[ $(dpkg-deb -f "$deb" Package) == vtrail ]] || fail "Package field is not vtrail"
[[ $(dpkg-deb -f "$deb" Depends) == *libc6* ]] || fail "Depends does not name libc6"
# Debian's own checks of a package: no error and no warning.
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v 'running with root privileges' "$work/lintian.log")"
else
  echo "deb round trip: lintian is not installed, the package is not checked with it"
fi

dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; exit 1; }
installed=1
[[ $(dpkg-query -W -f='${Status}' vtrail) == "install ok installed" ]] || fail "dpkg does not list vtrail as installed"
[[ $(env -u MANPATH PATH=/usr/bin:/bin man -w 1 vtrail 2>&1) == /usr/share/man/man1/vtrail.1.gz ]] ||
  fail "man 1 vtrail does not find the installed page"

# A fixture tree; each shell starts in it with a home of its own whose
# start-up file holds the one line that sets up `v`.
fixture=$work/tree
mkdir -p "$fixture/abcdef/ghijklm" "$fixture/Xab/ghost"
wrappers=/usr/share/vtrail
wrapper_for() { # shell -> installed wrapper file, or nothing
  if [[ -f $wrappers/v.$1 ]]; then
    echo "$wrappers/v.$1"
  elif [[ $1 != fish && -f $wrappers/v.sh ]]; then
    echo "$wrappers/v.sh"
  fi
}

# shell, start-up file, line, command line for an interactive run
run_shell() {
  local shell=$1 rc=$2 line=$3 home=$work/home-$1
  shift 3
  rm -rf "$home"
  mkdir -p "$home/$(dirname "$rc")"
  printf '%s\n' "$line" >"$home/$rc"
  # A fresh shell: empty environment, no terminal, so vtrail's console
  # texts arrive on standard error. dash reads the file that ENV names.
  local environment=(HOME="$home" PATH=/usr/bin:/bin FIXTURE="$fixture")
  [[ $shell != dash ]] || environment+=(ENV="$home/.shrc")
  env -i "${environment[@]}" setsid "$@" >"$work/out" 2>"$work/err" </dev/null
}

ran=0
for shell in bash zsh dash mksh fish; do
  command -v "$shell" >/dev/null 2>&1 || { echo "deb round trip: $shell not installed, not tried"; continue; }
  wrapper=$(wrapper_for "$shell")
  [[ -n $wrapper ]] || continue
  case $shell in
    bash) rc=.bashrc ;;
    zsh) rc=.zshrc ;;
    mksh) rc=.mkshrc ;;
    dash) rc=.shrc ;;
    fish) rc=.config/fish/config.fish ;;
  esac
  if [[ $shell == fish ]]; then
    line="source $wrapper"
    found='cd $FIXTURE; and v .ab gh; and pwd'
    missed='cd $FIXTURE; v .zz; echo "status $status"; pwd'
  else
    line=". $wrapper"
    found='cd "$FIXTURE" && v .ab gh && pwd'
    missed='cd "$FIXTURE"; v .zz; echo "status $?"; pwd'
  fi
  ran=$((ran + 1))
  run_shell "$shell" "$rc" "$line" "$shell" -i -c "$found" || true
  [[ $(tail -n 1 "$work/out") == "$fixture/abcdef/ghijklm" ]] ||
    fail "$shell ($line): v .ab gh printed [$(cat "$work/out")], errors [$(cat "$work/err")]"
  run_shell "$shell" "$rc" "$line" "$shell" -i -c "$missed" || true
  [[ $(tail -n 2 "$work/out") == "status 1"$'\n'"$fixture" ]] ||
    fail "$shell: failed v printed [$(cat "$work/out")]"
  grep -qF "Sorry, similar directory names not found." "$work/err" ||
    fail "$shell: the not-found text did not reach the console: [$(cat "$work/err")]"
done
if ((ran == 0)); then
  # Without any wrapper in the package the installed program is still
  # driven from a fresh shell, the way a wrapper would.
  echo "deb round trip: the package holds no shell wrapper; running the installed vtrail directly"
  run_shell bash .bashrc "" bash -c 'cd "$FIXTURE" && eval "$(vtrail .ab gh)" && pwd' || true
  [[ $(tail -n 1 "$work/out") == "$fixture/abcdef/ghijklm" ]] ||
    fail "eval \"\$(vtrail .ab gh)\" printed [$(cat "$work/out")], errors [$(cat "$work/err")]"
fi

# Removal leaves nothing of the package behind.
dpkg -r vtrail >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; exit 1; }
installed=0
case $(package_state) in
  '' | not-installed) ;;
  *) fail "dpkg still lists vtrail after dpkg -r: $(package_state)" ;;
esac
while IFS= read -r path; do
  [[ ! -e $path ]] || fail "$path is left after dpkg -r"
done <<<"$files"
for dir in /usr/share/vtrail /usr/share/doc/vtrail; do
  [[ ! -e $dir ]] || fail "$dir is left after dpkg -r"
done
command -v vtrail >/dev/null 2>&1 && fail "vtrail is still on PATH after dpkg -r"

finish "deb round trip: ok ($(basename "$deb"), $ran shell(s) through the installed wrapper)"
