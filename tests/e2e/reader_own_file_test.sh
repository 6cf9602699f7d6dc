# The reader finds its book in its own file. Where the system's name for that
# file (/proc/self/exe) is missing, it takes the program as it was started,
# along PATH; a file it may run but not read is said so, and never shown as
# the built-in guide. Standard output is a file here, so that the book comes
# out as text and no terminal is needed.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Own file book"
  echo
  echo "# The only section"
  echo "The bound book, not the guide"
} | e2e_manuscript book.txt
e2e_bind book.txt book

# A copy whose CRC no longer matches: one byte of its text changed.
cp "$E2E_TMP/book" "$E2E_TMP/damaged"
size=$(stat -c %s "$E2E_TMP/damaged")
printf 'X' | dd of="$E2E_TMP/damaged" bs=1 seek=$((size - 60000)) conv=notrunc status=none

out="$E2E_TMP/out"

# Runs `$@` with standard output in $out; the exit code in E2E_STATUS.
run_reader() {
  E2E_STATUS=0
  "$@" >"$out" 2>&1 </dev/null || E2E_STATUS=$?
}

expect_book() {
  [ "$E2E_STATUS" == 0 ] || { cat "$out" >&2; e2e_fail "$1: exit code $E2E_STATUS"; }
  grep -q "The bound book, not the guide" "$out" || { cat "$out" >&2; e2e_fail "$1: not the bound book"; }
}

run_reader "$E2E_TMP/book"
expect_book "with /proc"

# Without /proc: a private mount namespace with an empty /proc over it. A
# sanitizer build cannot run there: its leak checker needs /proc, and it
# reads its options from there too.
without_proc() {
  unshare -m --propagation private sh -c 'mount -t tmpfs none /proc && exec "$@"' sh "$@"
}
if grep -q '^QUIRE_SANITIZE:BOOL=ON' "$E2E_BUILD/CMakeCache.txt" 2>/dev/null; then
  echo "reader own file: a sanitizer build; the /proc cases are skipped"
elif without_proc true 2>/dev/null; then
  run_reader without_proc "$E2E_TMP/book"
  expect_book "no /proc, started by path"
  run_reader without_proc env PATH="$E2E_TMP:$PATH" book
  expect_book "no /proc, started along PATH"
  run_reader without_proc "$E2E_TMP/damaged"
  [ "$E2E_STATUS" == 1 ] || e2e_fail "no /proc, damaged book: exit code $E2E_STATUS"
  grep -q "^quire: damaged book: " "$out" || { cat "$out" >&2; e2e_fail "no /proc: damage not reported"; }
else
  echo "reader own file: no mount namespace here; the /proc cases are skipped"
fi

# Execute-only: the reader may run but not read its file. As root every
# file is readable, so the reader runs as nobody then.
chmod 0711 "$E2E_TMP"
chmod 0111 "$E2E_TMP/book"
as_reader=()
[ "$(id -u)" == 0 ] && as_reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
run_reader "${as_reader[@]}" "$E2E_TMP/book"
[ "$E2E_STATUS" == 1 ] || { cat "$out" >&2; e2e_fail "execute-only: exit code $E2E_STATUS"; }
grep -q "^quire: cannot read its own file to find the book (.*book: Permission denied)$" "$out" ||
  { cat "$out" >&2; e2e_fail "execute-only: no message"; }
[ "$(wc -l <"$out")" == 1 ] || e2e_fail "execute-only: more than one line"
chmod 0755 "$E2E_TMP/book"

echo "reader own file: ok"
