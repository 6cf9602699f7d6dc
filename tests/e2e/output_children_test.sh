# Output that cannot go on and children that do not end, on the real
# terminal: a print command that never ends shows the PRINTING banner while
# the reader waits and is ended by Esc; a file-size limit makes T say "File
# write error" and leave nothing behind (with SIGXFSZ ignored or not); a
# child left running when the reader is ended by a signal gets SIGHUP (a
# print command and a program of a tag alike); the README's example keeps its
# card suits in the plain output.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Waits"
  echo "Output: print and file"
  echo
  echo "[X:hold.sh]Hold on"
  e2e_numbered_lines 600
} | e2e_manuscript book.txt
e2e_bind book.txt book

# A program that says who it is and whose child, then waits for ever.
BIN="$E2E_TMP/bin"
mkdir -p "$BIN"
cat >"$BIN/hold.sh" <<EOF
#!/bin/sh
echo \$PPID >"$E2E_TMP/reader.pid"
echo \$\$ >"$E2E_TMP/child.pid"
exec sleep 1000
EOF
chmod 755 "$BIN/hold.sh"
HOLD_COMMAND="|echo \$PPID >reader.pid; echo \$\$ >child.pid; exec sleep 1000"

# Waits until file `$1` holds a pid; prints it.
pid_in() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [ -s "$1" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "no pid in $1"
    sleep 0.05
  done
  cat "$1"
}

# Fails unless process `$1` ends within the timeout (a zombie has ended).
wait_gone() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while kill -0 "$1" 2>/dev/null &&
    [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != "Z" ]; do
    if [ $SECONDS -ge $deadline ]; then
      kill -KILL "$1" 2>/dev/null
      e2e_fail "$2"
    fi
    sleep 0.05
  done
}

# P with the Epson codes, the screen, page length 66, no pause, no
# alternative line drawing.
print_screen() {
  e2e_keys p
  e2e_wait_for "dot matrix compatible ? E "
  e2e_keys e
  e2e_wait_for "(or Esc) S"
  e2e_keys c
  e2e_wait_for "Printing page length: 66"
  # Keys typed before a question answer nothing: one at a time.
  e2e_keys Enter
  e2e_wait_for "Pause after each page ? (Y/N) N"
  e2e_keys Enter
  e2e_wait_for "alternative line drawing characters ? (Y/N) N"
  e2e_keys Enter
}

cd "$E2E_TMP" || exit 1
e2e_start_shell
e2e_run "export PATH=$BIN:\$PATH; clear"

# A print command that never ends: the banner is on the terminal while the
# reader waits; Q does nothing, Esc ends the command and the job.
e2e_launch "QUIRE_PRINTER='$HOLD_COMMAND' ./book"
e2e_wait_row 3 "Line 1"
print_screen
e2e_wait_match "^  PRINTING \\(press Esc to cancel\\)  "
command=$(pid_in child.pid)
e2e_keys q
sleep 0.2
kill -0 "$command" 2>/dev/null || e2e_fail "Q ended the print command"
e2e_wait_match "^  PRINTING \\(press Esc to cancel\\)  "
e2e_keys Escape
wait_gone "$command" "Esc did not end the print command"
e2e_wait_match "^ L: "
e2e_keys q
e2e_expect_exit 0
rm -f child.pid reader.pid

# The reader ended by a signal while the print command runs: the command
# gets SIGHUP.
e2e_launch "QUIRE_PRINTER='$HOLD_COMMAND' ./book"
e2e_wait_row 3 "Line 1"
print_screen
e2e_wait_match "^  PRINTING \\(press Esc to cancel\\)  "
command=$(pid_in child.pid)
kill -TERM "$(pid_in reader.pid)"
e2e_expect_exit 143
wait_gone "$command" "the print command outlived the reader"
rm -f child.pid reader.pid

# The same for the program of a tag, which has the terminal.
e2e_launch "./book"
e2e_wait_row 2 "Hold on"
e2e_keys x
e2e_wait_for "? (Y/N) N"
e2e_keys y
child=$(pid_in child.pid)
kill -TERM "$(pid_in reader.pid)"
e2e_expect_exit 143
wait_gone "$child" "the program outlived the reader"
rm -f child.pid reader.pid
e2e_run "clear"

# Past the file-size limit (2 KB): "File write error", the reader goes on,
# and nothing is left behind: a new file is gone, an overwritten one is the
# old one. Once with SIGXFSZ at its default, once ignored from the start.
printf 'old\n' >over.txt
for start in "" "trap '' XFSZ; "; do
  e2e_launch "(${start}ulimit -f 2; exec ./book)"
  e2e_wait_row 3 "Line 1"
  e2e_keys t
  e2e_wait_for "(or Esc) S"
  e2e_keys w
  e2e_wait_for "Filename to send to:"
  e2e_type new.txt
  e2e_keys Enter
  e2e_wait_for "File write error.  Press any key."
  e2e_keys x
  e2e_wait_match "^ L: "
  [ -e new.txt ] && e2e_fail "the new file was left half written"
  e2e_keys t
  e2e_wait_for "(or Esc) S"
  e2e_keys w
  e2e_wait_for "Filename to send to:"
  e2e_type over.txt
  e2e_keys Enter
  e2e_wait_for "File already exists"
  e2e_keys o
  e2e_wait_for "File write error.  Press any key."
  e2e_keys x
  e2e_wait_match "^ L: "
  [ "$(cat over.txt)" == "old" ] || e2e_fail "the overwritten file changed"
  e2e_keys q
  e2e_expect_exit 0
  ls -A | grep -q quire- && e2e_fail "files left behind: $(ls -A)"
done

# The README's complete example, sent to standard output: the card suits of
# its attribute-coded line are there as glyphs, not blanks.
readme="$E2E_DIR/../../README.md"
awk '/^#+ A complete example/{on=1} on&&/^```$/{if(inside){exit} inside=1; next} inside' \
  "$readme" >story.txt
e2e_bind story.txt story
./story >story.out 2>story.err || e2e_fail "plain output failed: $(cat story.err)"
grep -qF "Card suits: ♥ ♦ ♣ ♠" story.out ||
  e2e_fail "the card suits are lost: $(grep -F "Card suits" story.out)"
exit 0
