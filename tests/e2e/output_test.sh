# T and P: each range sent to a real text file and the file-exists
# question; printing to a file printer and to a |command printer, with the
# bytes checked; QUIRE_SECURE=1 switching T off but not P.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

# Line n of the book as its text: line 1 carries bold, line 2 is only for
# the screen, line 45 starts the second section.
book_line() {
  case $1 in
    1) echo "First **bold** line" ;;
    2) echo "-C-only on the screen" ;;
    *) echo "Line $1" ;;
  esac
}

{
  echo "Banner: Output book"
  echo "Margin: 2"
  echo "Output: print and file"
  echo
  echo "# One"
  for ((n = 1; n <= 44; n++)); do book_line $n; done
  echo "# Two"
  for ((n = 45; n <= 80; n++)); do book_line $n; done
} | e2e_manuscript book.txt
e2e_bind book.txt book

{
  echo "Banner: Small book"
  echo "Output: print and file"
  echo
  echo "**Bold** and //italic//"
  echo "Box ╔═╗"
} | e2e_manuscript small.txt
e2e_bind small.txt small

# Lines a..b as the text file has them: two empty lines first, the margin,
# style codes as < and >, the screen-only line left out.
expected_text() {
  printf '\n\n'
  local n
  for ((n = $1; n <= $2; n++)); do
    case $n in
      1) printf '  First <bold> line\n' ;;
      2) ;;
      *) printf '  Line %d\n' $n ;;
    esac
  done
}

# Waits until file `$1` holds exactly the bytes of file `$2`.
wait_for_file() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until cmp -s "$1" "$2"; do
    if [ $SECONDS -ge $deadline ]; then
      cmp "$1" "$2" >&2
      e2e_fail "$(basename "$1") does not hold the expected bytes"
    fi
    sleep 0.05
  done
}

# T, the range key, the name typed, Enter.
send_text() {
  e2e_keys t
  e2e_wait_for "<W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) $1"
  e2e_keys "$2"
  e2e_wait_for "Filename to send to:"
  [ -n "$3" ] && e2e_type "$3"
  e2e_keys Enter
}

cd "$E2E_TMP" || exit 1
e2e_start_shell
e2e_launch "./book"
e2e_wait_for "One"
e2e_keys Enter
e2e_wait_row 2 "  First bold line"

# W: the whole book.
send_text S w all.txt
expected_text 1 80 >expected.txt
wait_for_file all.txt expected.txt
e2e_wait_match "^ L: "

# S: the section on the page (section One, lines 1 to 44).
send_text S s sec.txt
expected_text 1 44 >expected.txt
wait_for_file sec.txt expected.txt

# C: the 23 lines on the screen.
e2e_keys NPage
e2e_wait_row 2 "  Line 23"
send_text S c screen.txt
expected_text 23 45 >expected.txt
wait_for_file screen.txt expected.txt

# The name is remembered; the file exists: A appends, the default.
send_text S c ""
e2e_wait_for " File already exists, <A>ppend or <O>verwrite ? (or Esc) A "
e2e_keys Enter
{ expected_text 23 45; expected_text 23 45; } >expected.txt
wait_for_file screen.txt expected.txt

# Esc at the question leaves the file as it was; O replaces it.
send_text S c ""
e2e_wait_for "(or Esc) A "
e2e_keys Escape
e2e_wait_match "^ L: "
cmp -s screen.txt expected.txt || e2e_fail "Esc at the question changed the file"
e2e_keys Home
e2e_wait_row 2 "  First bold line"
send_text S c ""
e2e_wait_for "(or Esc) A "
e2e_keys o
expected_text 1 23 >expected.txt
wait_for_file screen.txt expected.txt

# M: the marked block (from the last line on the screen, which it follows),
# which is then the default.
e2e_keys b Down Down
send_text M Enter block.txt
expected_text 23 25 >expected.txt
wait_for_file block.txt expected.txt

# A name that cannot be made.
send_text M w missing/x.txt
e2e_wait_for "Cannot create missing/x.txt.  Press any key."
e2e_keys x
e2e_wait_match "^ L: "
e2e_keys q
e2e_expect_exit 0

# P to a file printer: Epson, the whole book, page length 13, no pause, the
# alternative line drawing.
e2e_launch "QUIRE_PRINTER=printer.out ./small"
e2e_wait_row 2 "Bold and italic"
e2e_keys p
e2e_wait_for " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E "
e2e_keys e
e2e_wait_for "(or Esc) S"
e2e_keys w
e2e_wait_for "Printing page length: 66"
e2e_type 13
e2e_keys Enter
e2e_wait_for " Pause after each page ? (Y/N) N "
e2e_keys Enter
e2e_wait_for " Use alternative line drawing characters ? (Y/N) N "
e2e_keys y
page() { printf '%73s.\r\n\r\n\r\n\r\n\r\n\r\n' "$1"; }
{
  printf '\033C\015'
  page 1
  printf '\033EBold\033F and \0334italic\0335\r\n\f'
  page 2
  printf 'Box +-+\r\n'
  printf '\r\n%.0s' 1 2 3 4 5 6
} >expected.prn
wait_for_file printer.out expected.prn
e2e_wait_match "^ L: "
e2e_keys q
e2e_expect_exit 0

# A printer that refuses a write ends the job with "Printer not ready"; a
# resize while a question waits puts the question on the new bottom row.
e2e_launch "QUIRE_PRINTER=/dev/full ./small"
e2e_wait_row 2 "Bold and italic"
e2e_keys p
e2e_wait_for "dot matrix compatible ? E "
e2e_keys e
e2e_wait_for "(or Esc) S"
e2e_resize 80 30
e2e_wait_row 30 " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) S"
e2e_keys w
e2e_wait_for "Printing page length: 66"
e2e_keys Enter
e2e_wait_for " Pause after each page ? (Y/N) N "
e2e_keys Enter
e2e_wait_for " Use alternative line drawing characters ? (Y/N) N "
e2e_keys Enter
e2e_wait_match "^  Printer not ready\.  Press any key\.  "
[ "$(e2e_row 30 | cut -c1-20)" == "  Printer not ready." ] || e2e_fail "the message is not on row 30"
e2e_keys x
e2e_wait_match "^ L: "
e2e_resize 80 25
e2e_keys q
e2e_expect_exit 0

# QUIRE_SECURE=1: T does nothing at all; P prints, here through a command,
# one per job, HP codes this time.
e2e_launch "QUIRE_SECURE=1 QUIRE_PRINTER='|cat >> piped.out' ./small"
e2e_wait_row 2 "Bold and italic"
before=$(e2e_screen)
e2e_keys t
sleep 0.3
[ "$(e2e_screen)" == "$before" ] || e2e_fail "T did something with QUIRE_SECURE=1"
for job in 1 2; do
  e2e_keys p
  e2e_wait_for "dot matrix compatible ? E "
  e2e_keys h
  e2e_wait_for "(or Esc) S"
  e2e_keys w
  e2e_wait_for "Printing page length: 66"
  e2e_keys Enter
  e2e_wait_for " Pause after each page ? (Y/N) N "
  e2e_keys Enter
  # The answer is kept for the run: Y the first time, the default after.
  if [ $job == 1 ]; then
    e2e_wait_for "alternative line drawing characters ? (Y/N) N "
    e2e_keys y
  else
    e2e_wait_for "alternative line drawing characters ? (Y/N) Y "
    e2e_keys Enter
  fi
  e2e_wait_match "^ L: "
done
{
  for job in 1 2; do
    page 1
    printf '\033(s5BBold\033(s0B and \033(s1Sitalic\033(s0S\r\n'
    printf 'Box +-+\r\n'
    for ((k = 3; k <= 60; k++)); do printf '\r\n'; done
  done
} >expected.prn
wait_for_file piped.out expected.prn
e2e_keys q
e2e_expect_exit 0
ls | grep -qv -e '\.txt$' -e '\.out$' -e '\.prn$' -e '^book$' -e '^small$' -e '^bind.log$' &&
  e2e_fail "files left behind: $(ls)"
exit 0
