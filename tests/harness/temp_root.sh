# Sourced by the runners: one temporary root for one run of one test file. Every temporary
# folder of the run lives under it, since TMPDIR names it (the harness's makeTempDir, mktemp,
# the web engine's own), and the runner removes it at the end, passed or failed, unless
# TARNWICK_KEEP_TEMP=1, which keeps it and says where. Its name is the test's CTest name:
# $TMPDIR/tarnwick-<folder>_<file>[-<compositor>]-XXXXXX.
#   test_file=<file.test.mjs> [compositor=<name>]; . temp_root.sh
temp_root_name="tarnwick-$(basename "$(dirname "$test_file")")_$(basename "$test_file" .test.mjs)"
temp_root_name="$temp_root_name${compositor:+-$compositor}"
temp_root=$(mktemp -d "${TMPDIR:-/tmp}/$temp_root_name-XXXXXX")
export TMPDIR="$temp_root"
remove_temp_root() {
  if [ -n "${TARNWICK_KEEP_TEMP:-}" ]; then
    echo "temporary root kept: $temp_root" >&2
  else
    # The web engine's helpers may still be closing files for a moment; a second pass
    # takes what they left.
    rm -rf "$temp_root" 2>/dev/null || { sleep 1; rm -rf "$temp_root"; }
  fi
}
trap remove_temp_root EXIT
# A shell ended by a signal runs no EXIT trap: Ctrl-C, or a TERM or HUP to the run, leaves
# through exit, and so through the removal, once the command in front has ended.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
