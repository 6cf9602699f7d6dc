# The reader on the terminals people have: an eight-colour xterm, a terminal
# type the terminfo database does not know, a console without an alternate
# screen, and a screen that something else wrote over.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Terminal book"
  echo "Scheme: 0"
  echo
  echo "# The only section"
  e2e_numbered_lines 60
} | e2e_manuscript book.txt
e2e_bind book.txt book

e2e_start_shell

# Eight colours: the dark grey bars of schemes 3 and 6 are black on light
# grey, not black on black; the text keeps its own colours.
for scheme in 3 6; do
  e2e_launch "TERM=xterm ./book $scheme"
  e2e_wait_row 2 "Line 1"
  e2e_wait_for "Terminal book"
  bar=$(e2e_styled_row 1)
  [[ "$bar" == *$'\e[30m'*$'\e[47m'* || "$bar" == *$'\e[47m'*$'\e[30m'* ]] ||
    e2e_fail "scheme $scheme: the top bar is not black on light grey: $(echo "$bar" | cat -v)"
  [[ "$bar" != *$'\e[40m'* ]] || e2e_fail "scheme $scheme: black background in the top bar"
  [[ "$(e2e_styled_row 25)" == *$'\e[47m'* ]] || e2e_fail "scheme $scheme: bottom bar"
  e2e_keys q
  e2e_expect_exit 0
done

# A terminal type terminfo does not know: the reader starts as on an ANSI
# terminal, and says so on the normal screen after it ends.
e2e_run clear
e2e_wait_row 1 '$'
e2e_launch "TERM=xterm-kitty ./book"
e2e_wait_row 2 "Line 1"
[ "$(e2e_alternate_on)" == "1" ] || e2e_fail "not on the alternate screen"
e2e_keys Down
e2e_wait_row 2 "Line 2"
e2e_keys q
e2e_expect_exit 0
e2e_wait_row 2 'quire: the terminal type "xterm-kitty" is not known; shown as an ANSI terminal'
[ "$(e2e_screen | grep -c 'is not known')" == 1 ] || e2e_fail "said more than once"

# Controls in TERM reach the terminal as "?", C1 ones too: as bytes of
# their own (9Bh is CSI to a terminal that takes 8 bits) and in UTF-8.
e2e_run clear
e2e_wait_row 1 '$'
e2e_launch "TERM=\$'k\\e[2J\\x9b31m\\xc2\\x9b32m\\xc3\\xa9' ./book 2>type.err"
e2e_wait_row 2 "Line 1"
e2e_keys q
e2e_expect_exit 0
expected=$'quire: the terminal type "k?[2J?31m?32m\xc3\xa9" is not known; shown as an ANSI terminal'
[ "$(cat "$E2E_TMP/type.err")" == "$expected" ] ||
  e2e_fail "the type was shown as: $(cat -v "$E2E_TMP/type.err")"

e2e_run clear
e2e_wait_row 1 '$'
e2e_launch "env -u TERM ./book"
e2e_wait_row 2 "Line 1"
e2e_keys q
e2e_expect_exit 0
e2e_wait_row 2 "quire: TERM is not set; shown as an ANSI terminal"

# A terminal without cursor addressing is still refused.
e2e_run_to_end "TERM=dumb ./book"
[ "$E2E_STATUS" == 1 ] || e2e_fail "dumb terminal: exit code $E2E_STATUS"
e2e_wait_for 'quire: cannot use the terminal type "dumb"'

# Ctrl+L: text written straight to the terminal (as a background job or a
# wall message would) goes, and the screen is the reader's again, then q.
tty=$(tm display -p -t "$E2E_TARGET" '#{pane_tty}')
expect_repaired_by_ctrl_l() {
  local before
  before=$(e2e_screen_styled)
  printf '\r\nMessage from outside\r\n' >"$tty"
  e2e_wait_for "Message from outside"
  e2e_keys C-l
  e2e_wait_gone "Message from outside"
  [ "$(e2e_screen_styled)" == "$before" ] || e2e_fail "Ctrl+L did not bring back $1"
  e2e_keys q
  e2e_expect_exit 0
}
e2e_launch "./book"
e2e_wait_row 2 "Line 1"
e2e_keys PgDn
e2e_wait_row 2 "Line 23"
expect_repaired_by_ctrl_l "the page"
# On every screen: here the built-in guide's section menu.
e2e_launch "$QUIRE"
e2e_wait_for "Escape or"
expect_repaired_by_ctrl_l "the menu"

# Without an alternate screen (the Linux console) the end clears the screen
# and puts the cursor at the top left: the prompt comes on row 1 and nothing
# of the last page stays.
e2e_launch "TERM=linux ./book"
e2e_wait_row 2 "Line 1"
e2e_keys q
e2e_wait_end
[ "$E2E_STATUS" == 0 ] || e2e_fail "exit code $E2E_STATUS"
e2e_wait_match '^e2e-done-[0-9]+=0$'
[ "$(e2e_row 1)" == "e2e-done-$E2E_RUN_COUNT=0" ] ||
  e2e_fail "the screen was not cleared with the cursor at the top left"
e2e_screen | grep -q "Line 1" && e2e_fail "the last page stayed on the screen"

echo "reader terminals: ok"
