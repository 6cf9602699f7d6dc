#!/usr/bin/env bash
# Makes sure the tools and libraries of the build and the tests are there.
# The usual case, everything present, is a few file tests; only when
# something is missing are the Debian packages looked at (and installed,
# when run as root).
set -euo pipefail
have_all() {
  local c f
  for c in cmake g++ make tmux valgrind less clang desktop-file-validate \
    update-mime-database mimetype; do
    command -v "$c" >/dev/null 2>&1 || return 1
  done
  for f in term.h curses.h zlib.h md4c.h libxml2/libxml/HTMLparser.h zip.h \
    utf8proc.h gtest/gtest.h benchmark/benchmark.h; do
    [ -e "/usr/include/$f" ] || [ -e "/usr/local/include/$f" ] || return 1
  done
  # The static reader's libraries, and the other processors' readers:
  # Debian's cross compilers, terminfo of the arm64 and armhf packages (there
  # is no riscv64 port in Debian 12: that reader reads terminfo itself), and
  # qemu to run their books.
  for f in /usr/lib/x86_64-linux-gnu/libc.a /usr/lib/x86_64-linux-gnu/libtinfo.a \
    /usr/bin/aarch64-linux-gnu-g++ /usr/aarch64-linux-gnu/lib/libc.a \
    /usr/lib/aarch64-linux-gnu/libtinfo.a /usr/bin/qemu-aarch64-static \
    /usr/bin/arm-linux-gnueabihf-g++ /usr/arm-linux-gnueabihf/lib/libc.a \
    /usr/lib/arm-linux-gnueabihf/libtinfo.a /usr/bin/qemu-arm-static \
    /usr/bin/riscv64-linux-gnu-g++ /usr/riscv64-linux-gnu/lib/libc.a \
    /usr/bin/qemu-riscv64-static; do
    [ -e "$f" ] || return 1
  done
  # The web edition: Emscripten for its reader, and headless Chromium and
  # Firefox ESR driven by Debian's python3 for its tests.
  for f in /usr/bin/emcmake /usr/bin/node /usr/bin/chromium-headless-shell \
    /usr/bin/firefox-esr /usr/lib/python3/dist-packages/websocket/__init__.py; do
    [ -e "$f" ] || return 1
  done
}
have_all && exit 0
need=()
check() { dpkg -s "$1" >/dev/null 2>&1 || need+=("$1"); }
for p in cmake g++ make "libncurses-dev:$(dpkg --print-architecture)" zlib1g-dev libgtest-dev libbenchmark-dev libmd4c-dev libxml2-dev libzip-dev libutf8proc-dev tmux valgrind less most clang libclang-rt-14-dev; do
  check "$p"
done
# The ARM readers' terminfo comes from the arm64 and armhf packages, beside
# the host's.
foreign=()
for a in arm64 armhf; do
  dpkg --print-foreign-architectures | grep -qx "$a" || foreign+=("$a")
done
for p in g++-aarch64-linux-gnu libncurses-dev:arm64 g++-arm-linux-gnueabihf \
  libncurses-dev:armhf g++-riscv64-linux-gnu qemu-user-static; do
  check "$p"
done
for p in emscripten nodejs chromium-headless-shell firefox-esr python3-websocket; do
  check "$p"
done
# The desktop entry and the MIME description are checked as desktops read
# them.
for p in desktop-file-utils shared-mime-info libfile-mimeinfo-perl; do
  check "$p"
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  for a in "${foreign[@]}"; do dpkg --add-architecture "$a"; done
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
else
  add=""
  for a in "${foreign[@]}"; do add+="sudo dpkg --add-architecture $a && "; done
  [ -z "$add" ] || add+="sudo apt-get update && "
  echo "Missing packages; install them with: ${add}sudo apt-get install ${need[*]}" >&2
  exit 1
fi
