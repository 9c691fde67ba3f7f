#!/bin/sh
# Builds the .deb of a build tree into a scratch folder and compares its files with a list.
#   check_package.sh <build dir> <expected file list>
set -eu
build=$1
expected=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
package=$(ls "$scratch"/*.deb)
dpkg-deb -f "$package" Package | grep -qx tarnwick-launcher
dpkg-deb -c "$package" | awk '{print $6}' | grep -v '/$' | sort >"$scratch/actual.txt"
sort "$expected" >"$scratch/expected.txt"
if ! diff -u "$scratch/expected.txt" "$scratch/actual.txt"; then
  echo "the package's files differ from $expected (- expected, + packed)"
  exit 1
fi
echo "package holds exactly the $(wc -l <"$scratch/expected.txt") expected files"
