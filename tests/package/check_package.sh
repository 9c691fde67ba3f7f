#!/bin/sh
# Builds the .deb of a build tree into a scratch folder and checks it: its files against a
# list, the desktop entry and the AppStream metainfo it installs against their validators
# (no message at all), and the package itself against lintian (no error).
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

# The installed desktop entry and metainfo, as they come out of the package.
dpkg-deb -x "$package" "$scratch/root"
desktop_file="$scratch/root/usr/share/applications/com.tarnwick.Launcher.desktop"
desktop-file-validate "$desktop_file" >"$scratch/desktop.log" 2>&1 || true
if [ -s "$scratch/desktop.log" ]; then
  cat "$scratch/desktop.log"
  echo "desktop-file-validate reports on the desktop entry"
  exit 1
fi
appstreamcli validate --no-net --strict "$scratch/root/usr/share/metainfo/com.tarnwick.Launcher.metainfo.xml" || {
  echo "appstreamcli reports on the metainfo"
  exit 1
}

# lintian's verdict on the .deb: warnings are shown, an error fails.
lintian --fail-on error --tag-display-limit 0 "$package" || {
  echo "lintian reports errors on the package"
  exit 1
}
echo "desktop entry, metainfo and package pass their checks"
