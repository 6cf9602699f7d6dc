# The section menu on a real terminal: a book of many sections opens on it,
# Enter reads the chosen section, C goes back to the page, Esc asks to quit,
# N draws the menu again, Y and Q end the reader with a clean terminal, and a
# resize draws the menu for the new size.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Menu test"
  echo "Title: THE BOOK OF SECTIONS"
  echo "Title: a test of the menu"
  echo "Menu style: 8"
  echo
  for ((s = 1; s <= 20; s++)); do
    echo "# Chapter $s"
    for ((k = 1; k <= 30; k++)); do
      echo "Chapter $s, line $k"
    done
  done
} | e2e_manuscript sections.txt
e2e_bind sections.txt sections

hint='Select with arrow keys, Enter to accept, <C>ancel, Escape or "Q" to quit'

e2e_start_shell
e2e_launch ./sections
e2e_wait_for "$hint"
[ "$(e2e_alternate_on)" == "1" ] || e2e_fail "the menu is not on the alternate screen"
# 20 sections: two columns of 10 from row 10; the first item highlighted.
e2e_expect_golden menu_sections_open.screen

# Down twice, Right into the second column: chapter 13.
e2e_keys Down Down Right Enter
e2e_wait_row 2 "Chapter 13, line 1"

# Esc opens the menu again with chapter 13 highlighted; C comes back to the
# same page.
e2e_keys PgDn
e2e_wait_row 2 "Chapter 13, line 23"
e2e_keys Escape
e2e_wait_for "$hint"
e2e_expect_golden menu_sections_again.screen
e2e_keys c
e2e_wait_row 2 "Chapter 13, line 23"

# Esc, Esc: the quit question; N draws the whole menu again.
e2e_keys Escape
e2e_wait_for "$hint"
e2e_keys Escape
e2e_wait_for "Quit ? (Y/N)"
e2e_expect_golden menu_sections_quit.screen
e2e_keys n
e2e_wait_gone "Quit ? (Y/N)"
e2e_expect_golden menu_sections_again.screen

# A taller terminal: the hint moves to the new bottom row at once.
wait_hint_on_row() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until e2e_row "$1" | grep -qF "$hint"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "the hint is not on row $1"
    sleep 0.05
  done
}
e2e_resize 80 50
wait_hint_on_row 50
e2e_resize 80 25
e2e_wait_for "THE BOOK OF SECTIONS"
wait_hint_on_row 25
e2e_expect_golden menu_sections_again.screen

# Y at the quit question ends the reader with exit code 0 and the terminal
# as it was.
e2e_keys Escape
e2e_wait_for "Quit ? (Y/N)"
e2e_keys y
e2e_expect_exit 0
[ "$(e2e_alternate_on)" == "0" ] || e2e_fail "the alternate screen was left on"
e2e_screen | grep -qF "$hint" && e2e_fail "the menu is still on the screen"

# The runs below have no place to offer over the hint.
rm -rf "$XDG_STATE_HOME"

# Q in the menu ends it at once.
e2e_launch ./sections
e2e_wait_for "$hint"
e2e_keys q
e2e_expect_exit 0
[ "$(e2e_alternate_on)" == "0" ] || e2e_fail "the alternate screen was left on after Q"

# PgDn at the quit question answers Q.
e2e_launch ./sections
e2e_wait_for "$hint"
e2e_keys Escape
e2e_wait_for "Quit ? (Y/N)"
e2e_keys PgDn
e2e_expect_exit 0

# On a monochrome display the menu is white on black.
e2e_launch "NO_COLOR=1 ./sections"
e2e_wait_for "$hint"
e2e_expect_golden menu_sections_mono.screen
e2e_keys q
e2e_expect_exit 0
exit 0
