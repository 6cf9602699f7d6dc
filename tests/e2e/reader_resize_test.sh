# A terminal that changes size while the reader waits for a key: the bars
# and the page are drawn for the new number of rows at once.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "# The only section"
  e2e_numbered_lines 100
} | e2e_manuscript book.txt
e2e_bind book.txt book

e2e_start_shell
e2e_launch "./book"
e2e_wait_row 2 "Line 1"
e2e_keys NPage
e2e_wait_row 2 "Line 23"

e2e_resize 80 30
# 28 text rows now: lines 23 to 50, the bottom bar on row 30.
e2e_wait_row 29 "Line 50"
e2e_wait_for "<Q>uit"
e2e_row 30 | grep -q "<Q>uit" || e2e_fail "the bottom bar is not on row 30"
e2e_keys NPage
e2e_wait_row 2 "Line 50"

e2e_resize 80 25
e2e_wait_row 24 "Line 72"
e2e_row 25 | grep -q "<Q>uit" || e2e_fail "the bottom bar is not on row 25"
e2e_keys End
e2e_wait_row 24 "Line 100"

e2e_keys q
e2e_expect_exit 0
