# A book bound for another processor (aarch64, armhf, riscv64), run under
# qemu-user-static: its payload is byte for byte the x86-64 book's, and in
# tmux it shows its section menu and first page, scrolls, finds, sends the
# whole book to a text file and ends with the terminal as it was. Skipped
# (77) where this build made no reader for it or qemu is missing.
#   bash reader_cross.sh BUILD_DIR ARCH

ARCH=${2:?usage: bash reader_cross.sh BUILD_DIR ARCH}
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

# The processor as readelf names it, and qemu's name for it.
case $ARCH in
  aarch64) MACHINE=AArch64 QEMU_NAME=aarch64 ;;
  armhf) MACHINE=ARM QEMU_NAME=arm ;;
  riscv64) MACHINE=RISC-V QEMU_NAME=riscv64 ;;
  *) e2e_fail "no processor $ARCH" ;;
esac
CROSS_READER="$E2E_BUILD/readers/$ARCH/quire"
QEMU=$(command -v "qemu-$QEMU_NAME-static")
if [ ! -f "$CROSS_READER" ] || [ -z "$QEMU" ]; then
  echo "$ARCH: no $ARCH reader in this build, or no qemu-$QEMU_NAME-static"
  exit 77
fi

{
  echo "Banner: $ARCH book"
  echo
  echo "# First part"
  e2e_numbered_lines 40
  echo "# Second part"
  e2e_numbered_lines 60 | sed -e 's/^Line/Later line/' -e '50s/$/ holds the needle/'
} | e2e_manuscript book.txt
"$QUIRE_BIND" "$E2E_TMP/book.txt" -o "$E2E_TMP/crossbook" --for "$ARCH" \
  >"$E2E_TMP/bind.log" 2>&1 || e2e_fail "--for $ARCH: $(cat "$E2E_TMP/bind.log")"
e2e_bind book.txt book
"$QUIRE_BIND" "$E2E_TMP/book.txt" --payload "$E2E_TMP/book.payload" ||
  e2e_fail "no payload"

readelf -h "$E2E_TMP/crossbook" | grep -q "Machine: *$MACHINE" ||
  e2e_fail "the book for $ARCH is no $MACHINE program"
readelf -l "$E2E_TMP/crossbook" | grep -q INTERP &&
  e2e_fail "the book for $ARCH needs a program interpreter"
cmp -s <(tail -c 102384 "$E2E_TMP/crossbook") "$E2E_TMP/book.payload" ||
  e2e_fail "the $ARCH book carries another payload than --payload writes"
cmp -s <(tail -c 102384 "$E2E_TMP/book") "$E2E_TMP/book.payload" ||
  e2e_fail "the x86-64 book carries another payload than --payload writes"

cd "$E2E_TMP" || exit 1
e2e_start_shell
# Standard error stays empty: the terminal was found in terminfo.
e2e_launch "$QEMU ./crossbook 2>errors.txt"
e2e_wait_for "First part"
e2e_wait_for "Second part"
e2e_keys Down Enter
e2e_wait_row 2 "Later line 1"
e2e_keys Down Down
e2e_wait_row 2 "Later line 3"
e2e_keys NPage
e2e_wait_row 2 "Later line 25"

e2e_keys f
e2e_wait_for "Text to find:"
e2e_type "NEEDLE"
e2e_keys Enter
e2e_wait_for "<G>lobal or <L>ocal search? G"
e2e_keys g
e2e_wait_row 12 "Later line 50 holds the needle"

e2e_keys t
e2e_wait_for "<W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc)"
e2e_keys w
e2e_wait_for "Filename to send to:"
e2e_type "whole.txt"
e2e_keys Enter
{
  printf '\n\n'
  e2e_numbered_lines 40
  e2e_numbered_lines 60 | sed -e 's/^Line/Later line/' -e '50s/$/ holds the needle/'
} >expected.txt
deadline=$((SECONDS + E2E_TIMEOUT))
until cmp -s whole.txt expected.txt; do
  [ $SECONDS -ge $deadline ] && e2e_fail "whole.txt: $(cmp whole.txt expected.txt 2>&1)"
  sleep 0.05
done
# The x86-64 book writes the same file.
./book >plain.txt || e2e_fail "the x86-64 book wrote no plain text"
cmp -s <(tail -n +3 whole.txt) plain.txt ||
  e2e_fail "the $ARCH book's text file differs from the x86-64 book's text"

e2e_wait_match "^ L: "
e2e_keys q
e2e_expect_exit 0
[ "$(e2e_alternate_on)" == 0 ] || e2e_fail "the terminal was left on the alternate screen"
[ ! -s errors.txt ] || e2e_fail "the $ARCH reader said: $(cat errors.txt)"
echo "$ARCH: all checks passed"
