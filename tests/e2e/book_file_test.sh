# quire FILE: the book in a file of every form a book travels in is read as
# data, never run; what is not a book is refused with one line naming it,
# exit code 1 and the terminal untouched. Reading a book as a file and
# running it share the remembered place; X asks the same question, and
# QUIRE_SECURE=1 runs nothing.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

cd "$E2E_TMP" || exit 1
{
  echo "Banner: Book as a file"
  echo
  e2e_numbered_lines 100 | sed '3s/.*/[X:touch tagran]Make a mark/'
} | e2e_manuscript book.txt
e2e_bind book.txt book
"$QUIRE_BIND" book.txt -o book.quire || e2e_fail "no .quire"
./book >want.txt || e2e_fail "the bound book wrote no text"
grep -qx "Line 100" want.txt || e2e_fail "the bound book's text: $(head -3 want.txt)"
"$QUIRE" >guide.txt || e2e_fail "the reader wrote no guide"

# A book of volumes, in each form.
{
  echo "Banner: Long"
  echo
  e2e_numbered_lines 20000
} | e2e_manuscript long.txt
e2e_bind long.txt long
"$QUIRE_BIND" long.txt -o long.quire || e2e_fail "no long .quire"
[ "$(tail -c 16 long.quire | head -c 8)" == QUIREVOL ] || e2e_fail "the long book has no volumes"
./long >long-want.txt || e2e_fail "the long book wrote no text"

# A book whose reader part is a script that leaves a mark when it is run.
printf '#!/bin/sh\ntouch "%s/ran"\nexit 0\n' "$E2E_TMP" | cat - book.quire >marked
chmod 755 marked

# A page as the binder writes it; the real page reader's where this build
# has one.
printf '<!DOCTYPE html>\n<script type="application/octet-stream" id="quire-book">%s</script>\n' \
  "$(base64 -w0 book.quire)" >book.html
head -c 50000 book.html >cut.html
echo '</script>' >>cut.html
# The real page, its book packed, and the page reader without a book.
pages=()
if [ -f "$E2E_BUILD/readers/web/reader.html" ]; then
  "$QUIRE_BIND" --html -o web.html book.txt || e2e_fail "no web page"
  grep -q 'id="quire-book" data-packing="deflate"' web.html ||
    e2e_fail "the web page's book is not packed"
  cp "$E2E_BUILD/readers/web/reader.html" bare.html
  "$QUIRE_BIND" --html -o long.html long.txt || e2e_fail "no long page"
  pages=("web.html|0|want.txt" "long.html|0|long-want.txt"
    "bare.html|1|quire: bare.html is the web reader page, which holds no book")
fi
# A book bound for each other processor this build has a reader for, and
# each such reader with only its built-in guide (32-bit ones among them).
others=()
for reader in "$E2E_BUILD"/readers/*/quire; do
  arch=$(basename "$(dirname "$reader")")
  [ "$arch" == "$(uname -m)" ] && continue
  "$QUIRE_BIND" book.quire --for "$arch" -o "book-$arch" || e2e_fail "no $arch book"
  others+=("book-$arch")
  cp "$reader" "reader-$arch"
done
arm=""
[ -f book-aarch64 ] && arm=book-aarch64
tail -c +1001 book.quire >cutstart.quire
head -c 100000 book.quire >cutend.quire
echo "Some notes" >notes.txt
: >empty
mkdir folder
mkfifo fifo
truncate -s 2G sparse.img
ctrl=$'bk\e]2;x\a'
: >"$ctrl"

# FILE|exit code|what it writes: the book's text (want.txt, guide.txt) or
# the one line on standard error.
cases=(
  "book|0|want.txt"
  "book.quire|0|want.txt"
  "book.html|0|want.txt"
  "marked|0|want.txt"
  "$QUIRE|0|guide.txt"
  "long|0|long-want.txt"
  "long.quire|0|long-want.txt"
  "cutstart.quire|1|quire: cutstart.quire is a damaged book: the file is 101,384 bytes, too short for the book its trailer announces"
  "cutend.quire|1|quire: cutend.quire is not a Quire book"
  "cut.html|1|quire: cut.html is a damaged web edition: its book is 37,446 bytes, not 102,384"
  "notes.txt|1|quire: notes.txt is not a Quire book"
  "empty|1|quire: empty is empty, not a Quire book"
  "folder|1|quire: folder is a directory, not a Quire book"
  "fifo|1|quire: fifo is a FIFO, not a Quire book"
  "/dev/zero|1|quire: /dev/zero is a device, not a Quire book"
  "sparse.img|1|quire: sparse.img is 2,147,483,648 bytes, too large to be a Quire book"
  "missing.quire|1|quire: missing.quire cannot be opened: No such file or directory"
  "$ctrl|1|quire: bk?]2;x? is empty, not a Quire book"
)
cases+=("${pages[@]}")
for book in "${others[@]}"; do
  cases+=("$book|0|want.txt" "reader-${book#book-}|0|guide.txt")
done
for entry in "${cases[@]}"; do
  IFS='|' read -r file code expected <<<"$entry"
  timeout 10 "$QUIRE" "$file" >got.txt 2>err.txt
  status=$?
  [ "$status" == "$code" ] || e2e_fail "quire $file ended with $status, not $code: $(cat err.txt)"
  if [ "$code" == 0 ]; then
    cmp -s "$expected" got.txt || e2e_fail "quire $file wrote another text: $(head -3 got.txt)"
    [ ! -s err.txt ] || e2e_fail "quire $file said: $(cat err.txt)"
  else
    [ "$(cat err.txt)" == "$expected" ] || e2e_fail "quire $file said: $(cat -v err.txt)"
    [ ! -s got.txt ] || e2e_fail "quire $file wrote text"
  fi
done
[ ! -e ran ] || e2e_fail "reading the marked book ran it"
[ "$(stat -c %s sparse.img)" == 2147483648 ] || e2e_fail "the sparse file changed"
# The marked book is a live one: run, it leaves its mark.
./marked && [ -e ran ] || e2e_fail "the marked book's script did not run"
rm -f ran

# A colour after the file; a bad one gets the colour message.
"$QUIRE" book.quire 19 >got.txt
[ "$(cat got.txt)" == $'\nValid colours 0..18' ] || e2e_fail "quire FILE 19: $(cat got.txt)"

e2e_start_shell
# A refusal leaves the terminal as it was: one line after the command, the
# normal screen, the prompt back.
e2e_launch "$QUIRE notes.txt"
e2e_expect_exit 1
e2e_wait_row 2 "quire: notes.txt is not a Quire book"
e2e_wait_row 3 "e2e-done-$E2E_RUN_COUNT=1"
[ "$(e2e_alternate_on)" == 0 ] || e2e_fail "a refusal left the alternate screen on"
e2e_run clear
e2e_wait_row 1 '$'

# The place kept by running the book is the place of the book read as a
# file, in every form, and the other way round.
e2e_launch "./book"
e2e_wait_row 2 "Line 1"
e2e_keys PgDn PgDn
e2e_wait_row 2 "Line 45"
e2e_keys q
e2e_expect_exit 0
for form in book.quire book.html $arm; do
  e2e_run clear
  e2e_wait_row 1 '$'
  e2e_launch "$QUIRE $form"
  e2e_wait_row 2 "Line 1"
  e2e_keys C-s
  e2e_wait_row 2 "Line 45"
  e2e_keys q
  e2e_expect_exit 0
done
e2e_run clear
e2e_wait_row 1 '$'
e2e_launch "$QUIRE book.quire 3"
e2e_wait_row 2 "Line 1"
e2e_keys End
e2e_wait_row 24 "Line 100"
e2e_keys q
e2e_expect_exit 0
e2e_run clear
e2e_wait_row 1 '$'
e2e_launch "./book"
e2e_wait_row 2 "Line 1"
e2e_keys C-s
e2e_wait_row 24 "Line 100"

# X on a book read as a file asks the question with the whole command: N
# runs nothing, Y runs it. Under QUIRE_SECURE=1 nothing runs.
e2e_keys q
e2e_expect_exit 0
e2e_run clear
e2e_wait_row 1 '$'
e2e_launch "QUIRE_SECURE=1 $QUIRE book.quire"
e2e_wait_row 4 "Make a mark"
e2e_keys x
e2e_keys q
e2e_expect_exit 0
[ ! -e tagran ] || e2e_fail "QUIRE_SECURE=1 ran the book's program"
e2e_run clear
e2e_wait_row 1 '$'
e2e_launch "$QUIRE book.quire"
e2e_wait_row 4 "Make a mark"
e2e_keys x
e2e_wait_match '/touch tagran \? \(Y/N\) N'
e2e_keys n
e2e_wait_for "<Q>uit"
[ ! -e tagran ] || e2e_fail "N ran the book's program"
e2e_keys x
e2e_wait_match '/touch tagran \? \(Y/N\) N'
e2e_keys y
e2e_wait_for "Press any key"
e2e_keys Space
e2e_wait_row 4 "Make a mark"
[ -e tagran ] || e2e_fail "Y did not run the book's program"
e2e_keys q
e2e_expect_exit 0
