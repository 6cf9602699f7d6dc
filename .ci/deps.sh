#!/usr/bin/env bash
# Makes sure the tools and libraries of the build and the tests are there.
# The usual case, everything present, is a few file tests; only when
# something is missing are the Debian packages looked at (and installed,
# when run as root).
set -euo pipefail
have_all() {
  local c f
  for c in cmake g++ make tmux valgrind less clang; do
    command -v "$c" >/dev/null 2>&1 || return 1
  done
  for f in term.h curses.h zlib.h gtest/gtest.h benchmark/benchmark.h; do
    [ -e "/usr/include/$f" ] || [ -e "/usr/local/include/$f" ] || return 1
  done
}
have_all && exit 0
need=()
check() { dpkg -s "$1" >/dev/null 2>&1 || need+=("$1"); }
for p in cmake g++ make libncurses-dev zlib1g-dev libgtest-dev libbenchmark-dev tmux valgrind less most clang libclang-rt-14-dev; do
  check "$p"
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
else
  echo "Missing packages; install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
