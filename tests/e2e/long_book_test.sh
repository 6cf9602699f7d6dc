# A book of several volumes read as one: the long section menu, End on the
# last line of the last volume, a find far from the start, T of the whole
# book against the plain output, and the place kept in the last volume.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

# 40,000 numbered lines in 80 sections of 500: more lines than one volume
# holds, and more sections than the columned menu shows.
{
  echo "Banner: Long book"
  echo "Output: print and file"
  echo
  seq 1 40000 | awk '
    NR % 500 == 1 { print "# Part " (NR - 1) / 500 + 1 }
    NR == 37777 { print "Line " $1 " holds the far needle"; next }
    { print "Line " $1 }'
} | e2e_manuscript book.txt
e2e_bind book.txt book

cd "$E2E_TMP" || exit 1
e2e_start_shell
e2e_launch "./book"

# The first screen: the list of every part, the first highlighted and a
# mark that more follow below.
e2e_wait_for "Part 1"
e2e_wait_for "Select with arrow keys"
e2e_screen | grep -q $'\u2193' || e2e_fail "no mark of titles below the list"
# End in the list: the last part, on screen; Enter goes to its first line.
e2e_keys End
e2e_wait_for "Part 80"
e2e_keys Enter
e2e_wait_row 2 "Line 39501"
e2e_wait_match "^ L:39523  99%"
e2e_wait_match "Part 80"

# Home, then End: the last line of the book on the last text row.
e2e_keys Home
e2e_wait_row 2 "Line 1"
e2e_wait_match "^ L:   23   0%"
e2e_keys End
e2e_wait_row 24 "Line 40000"
e2e_wait_match "^ L:40000 100%"

# A global find from the start reaches the hit near the end, on row 12.
e2e_keys Home
e2e_wait_row 2 "Line 1"
e2e_keys f
e2e_wait_for "Text to find:"
e2e_type "far needle"
e2e_keys Enter
e2e_wait_for "<G>lobal or <L>ocal search? G"
e2e_keys g
e2e_wait_row 12 "Line 37777 holds the far needle"
e2e_wait_match "Part 76"

# T of the whole book is the plain output after the two empty lines every
# sending starts with.
e2e_keys t
e2e_wait_for "<W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc)"
e2e_keys w
e2e_wait_for "Filename to send to:"
e2e_type whole.txt
e2e_keys Enter
e2e_wait_match "^ L:"
./book >plain.txt || e2e_fail "the plain output failed"
[ "$(wc -l <plain.txt)" -eq 40000 ] || e2e_fail "the plain output has $(wc -l <plain.txt) lines"
deadline=$((SECONDS + E2E_TIMEOUT))
until cmp -s whole.txt <(printf '\n\n'; cat plain.txt); do
  [ $SECONDS -ge $deadline ] && e2e_fail "T of the whole book differs from the plain output"
  sleep 0.05
done

# The place kept at the end of the book comes back with Ctrl+S.
e2e_keys End
e2e_wait_row 24 "Line 40000"
e2e_keys q
e2e_expect_exit 0
e2e_launch "./book"
e2e_wait_for "Part 1"
e2e_keys c
e2e_wait_row 2 "Line 1"
e2e_keys C-s
e2e_wait_row 24 "Line 40000"
e2e_keys q
e2e_expect_exit 0
