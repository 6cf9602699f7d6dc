# Every way out of the reader and back: Ctrl+Z and fg at the return prompt,
# a program that leaves the terminal's modes on, signals at the return
# prompt, and the place kept when a signal or a closed window ends the
# reader. Run from sh, which, unlike bash, puts no terminal modes back
# itself: what the shell gets is what the reader gave back.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

BIN="$E2E_TMP/bin"
mkdir -p "$BIN"
# Insert mode, bold red, the line-drawing set, origin mode and no autowrap,
# all left on, as a program that ends badly leaves them.
cat >"$BIN/modes.sh" <<'EOF'
#!/bin/sh
printf '\033[4h\033[1;31m\033(0\033[?6h\033[?7l'
EOF
chmod 755 "$BIN/modes.sh"

{
  echo "Banner: Ways out"
  echo
  echo "# The only section"
  echo "[X:true]Run true"
  echo "[X:modes.sh]Leave modes on"
  e2e_numbered_lines 60
} | e2e_manuscript "book.txt"
e2e_bind "book.txt" "book"

places="$XDG_STATE_HOME/quire"
bottom_bar='<Q>uit'
prompt='Press any key to return to text viewer'

pane_pid() {
  tm display-message -p -t "$E2E_TARGET" '#{pane_pid}'
}
# The reader's pid: the one process of its name under the pane.
reader_pid() {
  local pid
  pid=$(pgrep -s "$(ps -o sid= -p "$(pane_pid)" | tr -d ' ')" -x book) ||
    e2e_fail "no reader process"
  echo "$pid"
}
# The terminal's modes as the shell in the pane has them now, in file $1:
# waited for by the mark the command prints when it has ended, not by a
# prompt, which the screen may show before the shell has read the line.
shell_modes() {
  e2e_run_to_end "stty -g >$E2E_TMP/$1"
  [ "$E2E_STATUS" == 0 ] || e2e_fail "stty -g in the shell: exit code $E2E_STATUS"
}
save_modes() {
  e2e_run "clear"
  shell_modes "$1"
}
same_modes() {
  cmp -s "$E2E_TMP/$1" "$E2E_TMP/$2" || e2e_fail "$3: $(cat "$E2E_TMP/$2")"
}
# Runs the book's program $1 (1 or 2 of the program lines on the page) and
# waits at the return prompt.
run_program() {
  e2e_keys x
  e2e_wait_match 'Select program to execute|\? \(Y/N\) N$'
  if e2e_screen | grep -qF "Select program to execute"; then
    [ "$1" == 2 ] && e2e_keys Down
    e2e_keys Enter
    e2e_wait_for "? (Y/N) N"
  fi
  e2e_keys y
  e2e_wait_for "$prompt"
  e2e_wait_format '#{cursor_flag}' 0
}
# The pane's terminal flags a program may leave on.
flags='#{insert_flag} #{origin_flag} #{wrap_flag}'

e2e_start_shell
e2e_run "export PATH=$BIN:\$PATH"
e2e_run "PS1='$ ' exec sh -i"
e2e_run "clear"
e2e_wait_row 1 '$'
save_modes shell

# Ctrl+Z at the return prompt: the shell's modes and a visible cursor; fg
# brings the prompt back, keys raw, and a key the page.
e2e_run "./book"
e2e_wait_for "$bottom_bar"
run_program 1
e2e_keys C-z
e2e_wait_match 'Stopped'
e2e_wait_format '#{cursor_flag}' 1
e2e_wait_format '#{alternate_on}' 0
shell_modes stopped
same_modes shell stopped "Ctrl+Z at the return prompt left the modes"
# The prompt the reader writes again, not the one still on the screen
# before clear has run.
e2e_launch "clear; fg"
e2e_wait_gone 'Stopped'
e2e_wait_for "$prompt"
e2e_wait_format '#{cursor_flag}' 0
e2e_keys Space
e2e_wait_format '#{alternate_on}' 1
e2e_wait_for "$bottom_bar"
e2e_keys q
e2e_expect_exit 0
save_modes after
same_modes shell after "after Ctrl+Z and fg the modes"

# A program that leaves modes on: the page comes back whole, and after Q the
# shell has none of them.
e2e_run "clear"
e2e_launch "./book"
e2e_wait_for "$bottom_bar"
page=$(e2e_screen_styled)
run_program 2
e2e_keys Space
e2e_wait_for "$bottom_bar"
e2e_wait_format "$flags" "0 0 1"
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$(e2e_screen_styled)" != "$page" ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "the page did not come back whole"
  sleep 0.05
done
e2e_keys q
e2e_expect_exit 0
e2e_wait_format "$flags" "0 0 1"
e2e_run "clear; echo qqq plain"
e2e_wait_row 1 "qqq plain"
[ "$(e2e_styled_row 1)" == "qqq plain" ] ||
  e2e_fail "the shell's text has the program's looks: $(e2e_styled_row 1 | cat -v)"
save_modes after
same_modes shell after "after a program that left modes on, the modes"

# Signals that end the reader at the return prompt, SIGINT and SIGQUIT
# among them, give the terminal back; the modes the program left on are
# gone with them.
# In a subshell: sh gives up a list whose command SIGINT ended.
for signal in INT QUIT TERM; do
  e2e_run "clear"
  e2e_launch "(./book; exit \$?)"
  e2e_wait_for "$bottom_bar"
  run_program 2
  kill "-$signal" "$(reader_pid)"
  e2e_expect_exit $(($(kill -l "$signal") + 128))
  e2e_wait_format '#{cursor_flag}' 1
  e2e_wait_format "$flags" "0 0 1"
  save_modes after
  same_modes shell after "SIG$signal at the return prompt left the modes"
done

# The place is kept however a signal ends the reader, at the page and at the
# return prompt: the first line of the book's place file (its CRC's).
for signal in HUP TERM INT; do
  rm -rf "$places"
  e2e_run "clear"
  e2e_launch "(./book; exit \$?)"
  e2e_wait_for "$bottom_bar"
  e2e_keys PgDn
  e2e_wait_row 2 "Line 21"
  kill "-$signal" "$(reader_pid)"
  e2e_expect_exit $(($(kill -l "$signal") + 128))
  [ "$(head -qn 1 "$places"/????????.place 2>/dev/null)" == "line 23 column 0" ] ||
    e2e_fail "SIG$signal kept: $(cat "$places"/*.place 2>&1)"
done
rm -rf "$places"
e2e_run "clear"
e2e_launch "./book"
e2e_wait_for "$bottom_bar"
e2e_keys Down
e2e_wait_row 2 "Leave modes on"
run_program 1
kill -TERM "$(reader_pid)"
e2e_expect_exit 143
[ "$(head -qn 1 "$places"/????????.place 2>/dev/null)" == "line 2 column 0" ] ||
  e2e_fail "SIGTERM at the return prompt kept: $(cat "$places"/*.place 2>&1)"

# The window closed under the reader.
rm -rf "$places"
e2e_run "clear"
e2e_launch "./book"
e2e_wait_for "$bottom_bar"
e2e_keys PgDn
e2e_wait_row 2 "Line 21"
reader=$(reader_pid)
tm kill-pane -t "$E2E_TARGET"
deadline=$((SECONDS + E2E_TIMEOUT))
while kill -0 "$reader" 2>/dev/null; do
  [ $SECONDS -ge $deadline ] && { kill -KILL "$reader"; e2e_fail "the reader outlived its window"; }
  sleep 0.05
done
[ "$(head -qn 1 "$places"/????????.place 2>/dev/null)" == "line 23 column 0" ] ||
  e2e_fail "a closed window kept no place"
echo "ways out: ok"
