#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
need=()
check() { dpkg -s "$1" >/dev/null 2>&1 || need+=("$1"); }
for p in cmake g++ make libncurses-dev zlib1g-dev libgtest-dev libbenchmark-dev tmux valgrind less clang libclang-rt-14-dev; do
  check "$p"
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
else
  echo "Missing packages; install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
