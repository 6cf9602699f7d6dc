# Paging, scrolling, the marked block, the colour key and the quit question,
# with the terminal's screen checked against the book.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Paging book"
  echo
  echo "# The only section"
  e2e_numbered_lines 99
  echo "Last line, which is wide: $(printf 'w%.0s' $(seq 1 80))END"
} | e2e_manuscript book.txt
e2e_bind book.txt book

e2e_start_shell
e2e_launch "./book"
e2e_wait_row 2 "Line 1"

# 25 rows: 23 text rows, a page step of 22 lines.
e2e_keys NPage
e2e_wait_row 2 "Line 23"
e2e_wait_row 24 "Line 45"
e2e_keys Down
e2e_wait_row 2 "Line 24"
e2e_wait_row 24 "Line 46"
e2e_keys Up Up
e2e_wait_row 2 "Line 22"
e2e_keys PPage
e2e_wait_row 2 "Line 1"
e2e_keys End
e2e_wait_row 2 "Line 78"
e2e_wait_match "^Last line, which is wide: w+"
# Sideways: the page moves one column, Tab eight.
e2e_keys Right
# Column 1 then marks a line that goes on to the left.
e2e_wait_row 2 "«ne 78"
e2e_keys Tab
e2e_wait_match "^« which is wide: w+"
e2e_keys BTab Left
e2e_wait_row 2 "Line 78"
e2e_keys Home
e2e_wait_row 2 "Line 1"

# q is the end, but PgDn (whose scan code is Q's) is not: checked above.
# The marked block follows the page in its own colour: begun at line 23,
# the last on the page, it grows to 28 as the page steps five lines on.
e2e_keys b Down Down Down Down Down
e2e_wait_row 2 "Line 6"
e2e_expect_golden reader_keys_block.screen

# Alt+C steps the colour scheme: 0 to 1 (the book's custom colours, which
# look like 0 here), then 2 with red bars.
e2e_keys b Home
e2e_wait_row 2 "Line 1"
e2e_keys M-c
e2e_keys M-c
e2e_expect_golden reader_keys_scheme_2.screen

# The quit question: N keeps the reader going, Y ends it with exit code 0.
e2e_keys Escape
e2e_wait_for "Quit? (Y/N) Y"
# The cursor shows on the default answer, the Y in column 15 of row 25.
cursor=$(tm display-message -p -t "$E2E_TARGET" '#{cursor_x},#{cursor_y},#{cursor_flag}')
[ "$cursor" == "14,24,1" ] || e2e_fail "cursor at $cursor, not on the default answer"
e2e_keys n
e2e_wait_gone "Quit?"
e2e_wait_for "<Q>uit"
e2e_keys Down
e2e_wait_row 2 "Line 2"
e2e_keys Escape
e2e_wait_for "Quit? (Y/N) Y"
e2e_keys y
e2e_expect_exit 0
[ "$(e2e_alternate_on)" == "0" ] || e2e_fail "the alternate screen was left on"

# Enter answers yes too.
e2e_launch "./book"
e2e_wait_row 2 "Line 1"
e2e_keys Escape
e2e_wait_for "Quit? (Y/N) Y"
e2e_keys Enter
e2e_expect_exit 0
