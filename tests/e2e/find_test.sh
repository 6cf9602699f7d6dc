# Find and repeat on a long book: the question with the cursor on its
# default, the hit on row 12 in black on cyan, Enter repeating, and a miss
# shown during its wait before the bars come back; the question after a
# resize.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Finding book"
  echo
  echo "# The only section"
  e2e_numbered_lines 3000 | sed -e '300s/$/ holds the Needle here/' \
    -e '1234s/$/ has another needle/' -e '2500s/$/ has the last NEEDLE/'
} | e2e_manuscript book.txt
e2e_bind book.txt book

e2e_start_shell
e2e_launch "./book"
e2e_wait_row 2 "Line 1"

# F, the text, Enter: the question with its default under the cursor.
e2e_keys f
e2e_wait_for "Text to find:"
e2e_type "needle"
e2e_keys Enter
e2e_wait_for "<G>lobal or <L>ocal search? G"
cursor=$(tm display-message -p -t "$E2E_TARGET" '#{cursor_x},#{cursor_y},#{cursor_flag}')
[ "$cursor" == "29,24,1" ] || e2e_fail "cursor at $cursor, not on the G in column 30"
e2e_keys g
e2e_wait_row 12 "Line 300 holds the Needle here"
e2e_wait_row 2 "Line 290"
e2e_wait_match "^ L: "
# The found word, in its own case, in black (30) on cyan (46).
black_on_cyan=$'(\e\\[30m\e\\[46m|\e\\[46m\e\\[30m|\e\\[(30;46|46;30)m)'
e2e_styled_row 12 | grep -qE "${black_on_cyan}Needle" ||
  e2e_fail "the hit is not black on cyan: $(e2e_styled_row 12 | cat -v)"
e2e_expect_golden find_hit

# Enter repeats: the next hit, again on row 12.
e2e_keys Enter
e2e_wait_row 12 "Line 1234 has another needle"
e2e_wait_row 2 "Line 1224"

# Another key ends the repeating: Down scrolls, and Enter then does nothing
# (a repeat would have gone to line 2500).
e2e_keys Down
e2e_wait_row 2 "Line 1225"
e2e_keys Enter Up
e2e_wait_row 2 "Line 1224"

# R repeats at any time; after the last hit it finds nothing, and the
# message is on the terminal during its wait (its 1500 ms are checked on the
# unit tests' clock), then the bars come back by themselves.
e2e_keys r
e2e_wait_row 12 "Line 2500 has the last NEEDLE"
message="- Repeat (global) search unsuccessful -"
e2e_keys r
e2e_wait_for "$message"
e2e_expect_golden find_miss
e2e_wait_gone "$message"
e2e_wait_match "^ L: "
e2e_wait_row 12 "Line 2500 has the last NEEDLE"

# Esc at the text prompt gives the bars back and changes nothing.
e2e_keys f
e2e_wait_for "Text to find:"
e2e_keys Escape
e2e_wait_match "^ L: "
e2e_wait_row 2 "Line 2490"

# A resize while the question waits: the page for 30 rows, and the question
# with its cursor on the new bottom row.
e2e_keys f
e2e_wait_for "Text to find:"
e2e_keys Enter
e2e_wait_for "<G>lobal or <L>ocal search? G"
e2e_resize 80 30
e2e_wait_row 29 "Line 2517"
e2e_wait_for "<G>lobal or <L>ocal search? G"
question=$(e2e_row 30 | cut -c1-31)
[ "$question" == " <G>lobal or <L>ocal search? G " ] ||
  e2e_fail "the question is not on row 30"
cursor=$(tm display-message -p -t "$E2E_TARGET" '#{cursor_x},#{cursor_y},#{cursor_flag}')
[ "$cursor" == "29,29,1" ] || e2e_fail "cursor at $cursor, not on the G of row 30"
e2e_keys Escape
e2e_wait_match "^ L: "
e2e_row 30 | grep -q "^ L: " || e2e_fail "the bottom bar is not on row 30"

e2e_keys q
e2e_expect_exit 0
