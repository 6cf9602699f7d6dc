# What the command-line tests share: the build folder named by their one
# argument, a scratch folder removed on every way out, and failures counted
# so that one run reports them all. A test script starts with
#
#   source "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh" "$1" NAME
#
# (NAME names its scratch folder) and ends with `check_done "WHAT"`.

set -u
BUILD=$(cd "${1:?usage: bash ${0##*/} BUILD_DIR}" && pwd)
TMP=$(mktemp -d "${TMPDIR:-/tmp}/${2:?check_lib.sh: no name}.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Exit 1 after any failure; else say so.
check_done() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$1: all checks passed"
}
