# The information screen and the help viewer on a real terminal: I shows the
# information lines over the page until a key and puts the page back; H
# shows HELP.DOC from the current directory until a key; removed after
# start-up, the reader's own help; one that cannot be read gives the message
# on the bottom row.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Screens test"
  echo "Info: The information screen"
  echo "Info:"
  echo "Info: of a book of one section"
  echo
  e2e_numbered_lines 60
} | e2e_manuscript screens.txt
e2e_bind screens.txt screens

printf 'Keys: the first line\r\nno colon on this line\r\nTwo: colons: here\r\n' \
  >"$E2E_TMP/HELP.DOC"

# Polls until the pane shows exactly `screen` (an earlier e2e_screen).
wait_screen_is() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [ "$(e2e_screen)" == "$1" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "$2"
    sleep 0.05
  done
}

e2e_start_shell
e2e_launch ./screens
e2e_wait_row 2 "Line 1"
e2e_keys PgDn
e2e_wait_row 2 "Line 23"
page=$(e2e_screen)

e2e_keys i
e2e_wait_for "of a book of one section"
e2e_expect_golden menu_screens_info.screen
# An arrow closes it and does not scroll the page.
e2e_keys Down
wait_screen_is "$page" "the page did not come back as it was"

e2e_keys h
e2e_wait_for " Press any key "
e2e_expect_golden menu_screens_help.screen
e2e_keys x
wait_screen_is "$page" "the page did not come back after help"

# The file goes away while the reader runs: the reader's own help.
rm "$E2E_TMP/HELP.DOC"
e2e_keys h
e2e_wait_for "Quire: the keys of the reader"
e2e_keys x
wait_screen_is "$page" "the page did not come back after the reader's help"

# A HELP.DOC there that cannot be read (a directory now) is said so.
mkdir "$E2E_TMP/HELP.DOC"
e2e_keys h
e2e_wait_for "Cannot find HELP.DOC.  Press any key."
e2e_row 2 | grep -q "^Line 23" || e2e_fail "the page was cleared for the message"
e2e_keys x
e2e_wait_gone "Cannot find HELP.DOC"

e2e_keys q
e2e_expect_exit 0

# A book bound with --help-file shows its own help where there is no
# HELP.DOC.
rmdir "$E2E_TMP/HELP.DOC"
printf 'Carried: the help of this book\r\n' >"$E2E_TMP/carried.doc"
"$QUIRE_BIND" "$E2E_TMP/screens.txt" -o "$E2E_TMP/helped" \
  --help-file "$E2E_TMP/carried.doc" || e2e_fail "no book with its help"
e2e_launch ./helped
e2e_wait_row 2 "Line 1"
e2e_keys h
e2e_wait_for "Carried: the help of this book"
e2e_keys x
e2e_wait_row 2 "Line 1"
e2e_keys q
e2e_expect_exit 0
exit 0
