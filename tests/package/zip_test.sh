#!/usr/bin/env bash
# The Windows zip from the cross build: vtrail.exe, v.cmd and the two guides
# side by side in one folder, the guides with CR LF line ends.
#   zip_test.sh SOURCE_DIR WINDOWS_BUILD_DIR
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
source_dir=$(realpath "$1")
build_dir=$2

if [[ ! -f $build_dir/CPackConfig.cmake ]]; then
  echo "windows zip: skipped (no Windows build in $build_dir; cmake --preset windows makes one)"
  exit 0
fi

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
zip=$(echo "$work"/packages/vtrail-*-win64.zip)
[[ -f $zip ]] || { echo "FAIL: cpack made no vtrail-*-win64.zip" >&2; exit 1; }

folder=$(basename "$zip" .zip)
diff <(printf '%s\n' "$folder/v.cmd" "$folder/v.ps1" "$folder/v_englsh.txt" "$folder/v_german.txt" "$folder/vtrail.exe") \
  <(unzip -Z1 "$zip" | grep -v '/$' | sort) || fail "the zip does not hold exactly the expected files"

mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
[[ $(file -b "$work/unpacked/$folder/vtrail.exe") == PE32+\ executable*x86-64* ]] ||
  fail "vtrail.exe is not a 64-bit Windows program: $(file -b "$work/unpacked/$folder/vtrail.exe")"
cmp -s "$work/unpacked/$folder/v.cmd" "$source_dir/shell/v.cmd" || fail "v.cmd differs from shell/v.cmd"
for guide in v_englsh.txt v_german.txt; do
  cmp -s <(tr -d '\r' <"$work/unpacked/$folder/$guide") "$source_dir/doc/$guide" ||
    fail "$guide in the zip is not doc/$guide"
  [[ $(grep -c $'\r$' "$work/unpacked/$folder/$guide") == $(wc -l <"$source_dir/doc/$guide") ]] ||
    fail "$guide in the zip does not end every line with CR LF"
done

finish "windows zip: ok ($(basename "$zip"))"
