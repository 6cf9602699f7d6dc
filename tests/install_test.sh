# An install into a scratch DESTDIR: what lands where, the installed
# programs' --help and --version, and a book bound from the installed binder
# finding the installed HELP.DOC from anywhere.
#   bash install_test.sh BUILD_DIR

source "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh" "$1" quire-install

PREFIX=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")
DESTDIR="$TMP/stage" cmake --install "$BUILD" >"$TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$TMP/install.log")"
ROOT="$TMP/stage$PREFIX"

# Every reader of the build's readers folder, for each processor, and the
# web edition's page reader where the build makes it.
readers=$(cd "$BUILD/readers" && ls -d */quire web/reader.html 2>/dev/null |
  sed 's|^|lib/quire/|')
expected=$(LC_ALL=C sort <<EOF
bin/quire
bin/quire-bind
$readers
share/applications/quire.desktop
share/doc/quire/manuscript-format.md
share/doc/quire/sources.md
share/man/man1/quire-bind.1
share/man/man1/quire.1
share/mime/packages/quire.xml
share/quire/HELP.DOC
EOF
)
landed=$(cd "$ROOT" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$landed" = "$expected" ] || fail "installed files differ:
$landed"
[ -x "$ROOT/bin/quire" ] && [ -x "$ROOT/bin/quire-bind" ] ||
  fail "the programs are not executable"
for page in quire quire-bind; do
  head -1 "$ROOT/share/man/man1/$page.1" | grep -qi "^\.TH $page 1" ||
    fail "$page.1 is not the manual page of $page"
  if command -v man >/dev/null; then
    man -l "$ROOT/share/man/man1/$page.1" >/dev/null 2>&1 ||
      fail "man cannot read $page.1"
  fi
done

# The binder comes without its debug information; its help and manual page
# name the installed manuscript format, and the manual pages the installed
# readers.
readelf -S "$ROOT/bin/quire-bind" | grep -q '\.debug_' &&
  fail "the installed quire-bind carries debug information"
format="$PREFIX/share/doc/quire/manuscript-format.md"
"$ROOT/bin/quire-bind" --help | grep -qF "$format" ||
  fail "quire-bind --help does not name $format"
grep -qF "$(sed 's/-/\\-/g' <<<"$format")" "$ROOT/share/man/man1/quire-bind.1" ||
  fail "quire-bind.1 does not name $format"
for page in quire quire-bind; do
  grep -q '@[A-Z_]*@' "$ROOT/share/man/man1/$page.1" &&
    fail "$page.1 keeps a name to be filled in"
  grep -qF "$PREFIX/lib/quire/" "$ROOT/share/man/man1/$page.1" ||
    fail "$page.1 does not name the installed readers"
done

# The desktop entry is valid and opens a book in a terminal; the MIME
# description builds a database in which a payload file is a Quire book by
# its name and, named otherwise, by its trailer magic.
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$ROOT/share/applications/quire.desktop" 2>&1) ||
    fail "quire.desktop: $out"
fi
grep -qx 'Exec=quire %f' "$ROOT/share/applications/quire.desktop" &&
  grep -qx 'Terminal=true' "$ROOT/share/applications/quire.desktop" &&
  grep -qx 'MimeType=application/x-quire-book;' "$ROOT/share/applications/quire.desktop" ||
  fail "quire.desktop does not open a Quire book with quire in a terminal"
if command -v update-mime-database >/dev/null; then
  mkdir -p "$TMP/mime/mime/packages"
  cp "$ROOT/share/mime/packages/quire.xml" "$TMP/mime/mime/packages/"
  out=$(XDG_DATA_DIRS="$TMP/mime" update-mime-database "$TMP/mime/mime" 2>&1) &&
    [ -z "$out" ] ||
    fail "update-mime-database: $out"
  grep -qx 'application/x-quire-book' "$TMP/mime/mime/types" ||
    fail "the MIME database has no application/x-quire-book"
  if command -v mimetype >/dev/null; then
    printf 'Banner: Typed\n\nOne line.\n' >"$TMP/typed.txt"
    "$ROOT/bin/quire-bind" "$TMP/typed.txt" -o "$TMP/typed.quire" ||
      fail "no .quire to type"
    cp "$TMP/typed.quire" "$TMP/typed.bin"
    for how in "|typed.quire" "-M|typed.bin"; do
      type=$(cd "$TMP" && XDG_DATA_HOME="$TMP/none" XDG_DATA_DIRS="$TMP/mime" \
        mimetype -b ${how%%|*} "${how#*|}")
      [ "$type" = application/x-quire-book ] || fail "${how#*|} is $type"
    done
  fi
fi

# --help and --version answer and exit 0; they are no colour numbers.
out=$("$ROOT/bin/quire" --help 2>&1) || fail "quire --help ended with $?"
case "$out" in
  "Usage: quire [FILE] [COLOUR]"*"Valid colours 0..18"*) ;;
  *) fail "quire --help printed: $out" ;;
esac
out=$("$ROOT/bin/quire" --version 2>&1) || fail "quire --version ended with $?"
[[ "$out" =~ ^quire\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  fail "quire --version printed: $out"
# Even a damaged book says what it is.
cp "$ROOT/bin/quire" "$TMP/damaged"
printf 'QUIREBK1\0\0\0\0\0\0\0\0' >>"$TMP/damaged"
out=$("$TMP/damaged" --help 2>&1) || fail "a damaged book's --help ended with $?"
case "$out" in
  "Usage: quire [FILE] [COLOUR]"*) ;;
  *) fail "a damaged book's --help printed: $out" ;;
esac
"$TMP/damaged" >/dev/null 2>&1 && fail "the damaged book was not refused"
out=$("$ROOT/bin/quire" --helpx 2>&1)
[ "$out" = $'\nValid colours 0..18' ] || fail "--helpx is not a bad colour: $out"

# A book bound by the installed binder, run from a directory of its own with
# no HELP.DOC on PATH, finds the installed one. The reader was built for
# PREFIX, so the staged tree is mounted there, in a mount namespace of this
# test alone; without the rights for that, this part is skipped.
mkdir -p "$TMP/elsewhere"
printf 'Banner: Installed\n\nOne line.\n' >"$TMP/elsewhere/book.txt"
"$ROOT/bin/quire-bind" "$TMP/elsewhere/book.txt" -o "$TMP/elsewhere/book" ||
  fail "the installed binder did not bind"
# The installed binder finds the installed readers.
"$ROOT/bin/quire-bind" "$TMP/elsewhere/book.txt" -o "$TMP/elsewhere/for" \
  --for "$(uname -m)" || fail "the installed binder did not bind --for $(uname -m)"
cmp -s "$TMP/elsewhere/book" "$TMP/elsewhere/for" ||
  fail "--for $(uname -m) bound onto another reader than bin/quire"
# The installed binder finds the installed page reader for --html.
if [ -f "$ROOT/lib/quire/web/reader.html" ]; then
  "$ROOT/bin/quire-bind" --html -o "$TMP/elsewhere/book.html" \
    "$TMP/elsewhere/book.txt" || fail "the installed binder made no page"
  grep -q 'id="quire-book" data-packing="deflate" data-length="[0-9]*">[A-Za-z0-9+/]' \
    "$TMP/elsewhere/book.html" ||
    fail "the installed binder's page carries no book"
fi
SOCKET="quire-install-$$"
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$TMP"' EXIT
if [ -d "$PREFIX" ] && unshare -m true 2>/dev/null; then
  unshare -m sh -c "mount --bind '$ROOT' '$PREFIX' &&
    tmux -L '$SOCKET' -f /dev/null new-session -d -x 80 -y 25 \
      -c '$TMP/elsewhere' 'env PATH=/usr/bin:/bin TERM=xterm ./book; sleep 30'" ||
    fail "could not start the book in its own mount namespace"
  screen=""
  for _ in $(seq 50); do
    screen=$(tm capture-pane -p 2>/dev/null)
    case "$screen" in *"One line."*) break ;; esac
    sleep 0.1
  done
  tm send-keys F1
  for _ in $(seq 50); do
    screen=$(tm capture-pane -p 2>/dev/null)
    case "$screen" in *"Quire: the keys of the reader"*) break ;; esac
    sleep 0.1
  done
  case "$screen" in
    *"Quire: the keys of the reader"*) ;;
    *) fail "F1 did not show the installed HELP.DOC: $screen" ;;
  esac
else
  echo "install: no mount namespace here; the help look-up is not run"
fi

check_done install
