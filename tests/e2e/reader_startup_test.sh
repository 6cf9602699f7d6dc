# The reader's start and end on the terminal: the first screen of a book with
# one section, the colour argument (valid, invalid, two arguments) and a
# terminal given back clean.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Start-up book"
  echo "Scheme: 0"
  echo
  echo "# The only section"
  e2e_numbered_lines 60
} | e2e_manuscript book.txt
e2e_bind book.txt book

e2e_start_shell
e2e_run "echo before the reader"
e2e_wait_for "before the reader"

# One section: the bars and the first page at once, no menu.
e2e_launch "./book"
e2e_wait_for "Line 23"
[ "$(e2e_alternate_on)" == "1" ] || e2e_fail "the reader is not on the alternate screen"
e2e_wait_row 2 "Line 1"
e2e_expect_golden reader_startup_first.screen

# Q gives the terminal back as it was, with exit code 0.
e2e_keys q
e2e_expect_exit 0
[ "$(e2e_alternate_on)" == "0" ] || e2e_fail "the alternate screen was left on"
e2e_wait_for "before the reader"
e2e_screen | grep -q "Line 1" && e2e_fail "the book's text was left on the normal screen"
e2e_run "echo still a working shell"
e2e_wait_match "^still a working shell"

# An invalid colour argument: the message on the normal screen, exit code 0.
for argument in 19 274 -1 7x abc; do
  e2e_run clear
  e2e_wait_row 1 '$'
  e2e_run_to_end "./book $argument"
  [ "$E2E_STATUS" == "0" ] || e2e_fail "exit code $E2E_STATUS for argument $argument"
  [ "$(e2e_row 3)" == "Valid colours 0..18" ] ||
    e2e_fail "no colour message for argument $argument"
  [ "$(e2e_row 2)" == "" ] || e2e_fail "no empty line before the colour message"
done

# A valid argument selects its scheme: 7 has yellow text and blue bars.
e2e_launch "./book 7"
e2e_wait_row 2 "Line 1"
e2e_expect_golden reader_startup_scheme_7.screen
e2e_keys q
e2e_expect_exit 0

# Two arguments: the colour argument is ignored, the book's scheme shows.
e2e_launch "./book 7 abc"
e2e_wait_row 2 "Line 1"
e2e_expect_golden reader_startup_first.screen
e2e_keys Q
e2e_expect_exit 0

# Standard output not a terminal: the book as plain text, exit code 0.
e2e_run clear
e2e_run_to_end "./book > plain.txt"
[ "$E2E_STATUS" == "0" ] || e2e_fail "plain output ended with $E2E_STATUS"
e2e_numbered_lines 60 | cmp -s - "$E2E_TMP/plain.txt" || e2e_fail "plain output differs from the book"

# A damaged book: one line on standard error, exit code 1, the terminal
# never taken.
cp "$E2E_TMP/book" "$E2E_TMP/damaged"
size=$(stat -c %s "$E2E_TMP/damaged")
printf 'Z' | dd of="$E2E_TMP/damaged" bs=1 seek=$((size - 500)) conv=notrunc status=none
e2e_run clear
e2e_wait_row 1 '$'
e2e_run_to_end "./damaged"
[ "$E2E_STATUS" == "1" ] || e2e_fail "a damaged book ended with $E2E_STATUS"
e2e_row 2 | grep -q "^quire: damaged book: " || e2e_fail "no damaged-book message"
[ "$(e2e_alternate_on)" == "0" ] || e2e_fail "a damaged book took the terminal"
