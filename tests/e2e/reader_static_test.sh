# The reader needs nothing of the machine it runs on: it and the books bound
# from it, for every processor, have no shared library and no program
# interpreter, and a book shows its first screen and quits in a root folder
# that holds only the book and /dev (no C library, no terminfo: the built-in
# ANSI description). The chroot runs in a mount namespace of its own and is
# skipped without the rights for one; the whole test where this build links
# the reader dynamically (the sanitizer build).

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

if ! grep -q '^QUIRE_STATIC_READER:BOOL=ON' "$E2E_BUILD/CMakeCache.txt"; then
  echo "static: this build links the reader dynamically"
  exit 77
fi

printf 'Banner: Alone\n\nThe only line, far from any library.\n' |
  e2e_manuscript book.txt
e2e_bind book.txt book

programs=("$QUIRE" "$E2E_TMP/book" "$E2E_BUILD"/readers/*/quire)
for program in "${programs[@]}"; do
  dynamic=$(readelf -d "$program" 2>&1 | grep -E '\((NEEDED|INTERP)\)')
  [ -z "$dynamic" ] || e2e_fail "$program needs shared libraries: $dynamic"
  readelf -lW "$program" | grep -q 'INTERP' &&
    e2e_fail "$program names a program interpreter"
  readelf -lW "$program" | grep -q ' LOAD ' ||
    e2e_fail "readelf read no program from $program"
done

if unshare -m true 2>/dev/null; then
  namespace="unshare -m"
elif unshare -m -r true 2>/dev/null; then
  namespace="unshare -m -r"
else
  echo "static: no mount namespace here; the empty root is not tried"
  echo "static: all checks passed"
  exit 0
fi
mkdir -p "$E2E_TMP/root/dev"
cp "$E2E_TMP/book" "$E2E_TMP/root/book"
cd "$E2E_TMP" || exit 1
e2e_start_shell
e2e_launch "$namespace sh -c 'mount --rbind /dev root/dev && exec chroot root /book' 2>alone.err"
e2e_wait_row 2 "The only line, far from any library."
e2e_wait_match "^ L: "
e2e_keys q
e2e_expect_exit 0
[ "$(e2e_alternate_on)" == 0 ] || e2e_fail "the terminal was left on the alternate screen"
grep -q 'is not known; shown as an ANSI terminal' alone.err ||
  e2e_fail "no word of the built-in description: $(cat alone.err)"

# Each place a distribution keeps its terminfo in is read, whichever
# distribution's terminfo library the reader was linked with: a description
# of a type of its own in each, inside the same root.
places=(/etc/terminfo /lib/terminfo /usr/share/terminfo /usr/lib/terminfo)
for place in "${places[@]}"; do
  type="quire${place//\//-}"
  infocmp -x xterm-256color | sed "2s/^xterm-256color|/$type|/" >"$type.src"
  mkdir -p "root$place"
  tic -x -o "root$place" "$type.src" 2>/dev/null ||
    e2e_fail "tic could not write the description $type"
done
for place in "${places[@]}"; do
  type="quire${place//\//-}"
  e2e_launch "$namespace sh -c 'mount --rbind /dev root/dev && exec env TERM=$type chroot root /book' 2>alone.err"
  e2e_wait_row 2 "The only line, far from any library."
  e2e_keys q
  e2e_expect_exit 0
  [ -s alone.err ] && e2e_fail "$place/$type was not read: $(cat alone.err)"
done
echo "static: all checks passed"
