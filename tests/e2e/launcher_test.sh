# X on the real terminal: the question with the whole command, a child that
# runs only after Y, on the normal screen in the shell's modes, the wait for
# a key, and the viewer back exactly (screen, modes, cursor); the choice among
# two program lines; a missing program, one that cannot start, NoPause,
# QUIRE_SECURE=1, Ctrl+C reaching the child, and a resize during the child.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

BIN="$E2E_TMP/bin"
mkdir -p "$BIN"

# A program that reports its arguments and the terminal modes it was given.
cat >"$BIN/child.sh" <<EOF
#!/bin/sh
echo "child ran with \$*"
stty -g >"$E2E_TMP/child.modes"
echo "\$@" >"$E2E_TMP/child.out"
[ -t 0 ] && echo terminal >"$E2E_TMP/child.input"
EOF
# One that waits until it is told to end, or is interrupted.
cat >"$BIN/waiter.sh" <<EOF
#!/bin/sh
echo "waiting"
while [ ! -f "$E2E_TMP/go" ]; do sleep 0.05; done
echo finished >"$E2E_TMP/waiter.out"
EOF
# One that counts its runs and ends with three keys, unread, in the
# terminal's queue.
cat >"$BIN/counter.sh" <<EOF
#!/bin/sh
echo ran >>"$E2E_TMP/counter.out"
stty -icanon -echo
echo counting
/usr/bin/python3 -c '
import fcntl, struct, termios, time
while struct.unpack("i", fcntl.ioctl(0, termios.FIONREAD, b"    "))[0] < 3:
    time.sleep(0.02)'
EOF
# One that may be executed but is no program; and, earlier along PATH, a
# file of the child's name that may not be executed, which hides nothing.
# One that leaves mouse reporting, application cursor keys and the
# application keypad on, as full-screen programs that end badly do.
cat >"$BIN/modes.sh" <<'EOF'
#!/bin/sh
printf '\033[?1000h\033[?1h\033='
echo "modes set"
EOF
# One whose name has an accented letter, in a directory whose name has one.
mkdir -p "$E2E_TMP/jürgen"
cat >"$E2E_TMP/jürgen/café.sh" <<EOF
#!/bin/sh
echo "\$1" >"$E2E_TMP/accents.out"
EOF
chmod 755 "$E2E_TMP/jürgen/café.sh"
echo "not a program" >"$BIN/notprog.dat"
mkdir -p "$E2E_TMP/first"
echo "echo not me" >"$E2E_TMP/first/Child.sh"
chmod 644 "$E2E_TMP/first/Child.sh"
chmod 755 "$BIN/child.sh" "$BIN/waiter.sh" "$BIN/counter.sh" "$BIN/modes.sh" "$BIN/notprog.dat"

# Books of 30 numbered lines with program lines in place of some.
make_book() {
  local name=$1
  shift
  {
    echo "Banner: Launching"
    echo
    e2e_numbered_lines 30 | sed "$@"
  } | e2e_manuscript "$name.txt"
  e2e_bind "$name.txt" "$name"
}
make_book one -e '3s/.*/[X:child.sh one  two]Run the child/'
make_book two -e '2s/.*/[X:child.sh first]First program/' \
  -e '19s/.*/[X:child.sh second]Second program/'
make_book missing -e '3s/.*/[X:nothere]Missing program/'
make_book plain -e '3s/.*/[X:notprog.dat]Not a program/'
make_book nopause -e '3s/.*/[X -p:child.sh quick]No pause/'
make_book waiter -e '3s/.*/[X:waiter.sh]Wait/'
make_book counter -e '3s/.*/[X:counter.sh]Count/'
make_book modes -e '3s/.*/[X:modes.sh]Modes/'
make_book accents -e '3s/.*/[X:café.sh déjà]Accents/'

pane_tty() {
  tm display-message -p -t "$E2E_TARGET" '#{pane_tty}'
}
cursor() {
  tm display-message -p -t "$E2E_TARGET" '#{cursor_x},#{cursor_y},#{cursor_flag}'
}
# Whether `text` on row `row` is shown with the SGR codes `fore` and `back`
# (as tmux writes them: "30", "46", "38;5;0", ...) in force.
shown_in() {
  local row=$1 text=$2 fore=$3 back=$4 styled prefix
  styled=$(e2e_styled_row "$row")
  [[ "$styled" == *"$text"* ]] || return 1
  prefix=${styled%%"$text"*}
  # Only what comes after the last reset counts.
  prefix=${prefix##*$'\e[0m'}
  prefix=${prefix##*$'\e[m'}
  [[ "$prefix" =~ [\[\;]($fore)[\;m] ]] && [[ "$prefix" =~ [\[\;]($back)[\;m] ]]
}
highlighted() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until shown_in "$1" "$2" "30|38;5;0" "46|48;5;6"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "row $1 is not highlighted: $(e2e_styled_row "$1" | cat -v)"
    sleep 0.05
  done
}
# Polls until the pane is on the alternate screen (1) or not (0).
wait_alternate() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$(e2e_alternate_on)" != "$1" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "alternate screen not $1"
    sleep 0.05
  done
}
bottom_bar='<Q>uit'
# `text` centred in 80 columns, as a row reads without its trailing blanks.
centred() {
  printf '%*s%s' $(((80 - ${#1}) / 2)) '' "$1"
}

e2e_start_shell
e2e_run "export PATH=$BIN:\$PATH; clear"
# The modes the shell gives the programs it runs, and its own at the prompt.
e2e_run_to_end "stty -g >$E2E_TMP/program.modes"
shell_modes=$(stty -F "$(pane_tty)" -g)

# One program line: the question first, and N runs nothing.
e2e_launch "./one"
e2e_wait_row 3 "Line 2"
e2e_wait_for "$bottom_bar"
before=$(e2e_screen_styled)
reader_modes=$(stty -F "$(pane_tty)" -g)
question=" $BIN/child.sh one two ? (Y/N) N"
e2e_keys x
e2e_wait_row 25 "$question"
[ "$(cursor)" == "$((${#question} - 1)),24,1" ] ||
  e2e_fail "cursor at $(cursor), not on the default answer"
e2e_keys n
e2e_wait_for "$bottom_bar"
[ -e "$E2E_TMP/child.out" ] && e2e_fail "N ran the program"

# Y runs it on the normal screen, in the shell's own modes.
e2e_keys x
e2e_wait_row 25 "$question"
e2e_keys y
e2e_wait_for "Press any key to return to text viewer"
wait_alternate 0
e2e_wait_row 1 "Executing CHILD.SH"
e2e_wait_row 2 "child ran with one two"
[ "$(e2e_row 25)" == "$(centred "Press any key to return to text viewer")" ] ||
  e2e_fail "the return prompt is not centred on row 25"
# Yellow (PC 14, bright yellow) on black.
shown_in 25 "Press any key" "93|38;5;11" "40|48;5;0" ||
  e2e_fail "the return prompt is not yellow on black: $(e2e_styled_row 25 | cat -v)"
[ "$(cat "$E2E_TMP/child.out")" == "one two" ] || e2e_fail "arguments: $(cat "$E2E_TMP/child.out")"
[ "$(cat "$E2E_TMP/child.modes")" == "$(cat "$E2E_TMP/program.modes")" ] ||
  e2e_fail "the child did not get the shell's terminal modes"
[ "$(cursor | cut -d, -f3)" == "0" ] || e2e_fail "the cursor shows during the wait"

# A key brings the page back exactly, in the reader's modes.
e2e_keys Space
wait_alternate 1
e2e_wait_for "$bottom_bar"
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$(e2e_screen_styled)" != "$before" ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "the page did not come back as it was"
  sleep 0.05
done
[ "$(stty -F "$(pane_tty)" -g)" == "$reader_modes" ] ||
  e2e_fail "the reader's terminal modes did not come back"
[ "$(cursor | cut -d, -f3)" == "0" ] || e2e_fail "the cursor shows on the page"
e2e_keys q
e2e_expect_exit 0
[ "$(stty -F "$(pane_tty)" -g)" == "$shell_modes" ] || e2e_fail "the shell's modes are not back"

# Along PATH, a file that may not be executed is passed over.
e2e_run "clear"
e2e_launch "PATH=$E2E_TMP/first:\$PATH ./one"
e2e_wait_for "$bottom_bar"
e2e_keys x
e2e_wait_row 25 "$question"
e2e_keys n
e2e_wait_for "$bottom_bar"
e2e_keys q
e2e_expect_exit 0

# Accented letters: the name and the parameters reach the system as
# UTF-8, and the question shows the real path in them.
e2e_run "clear"
e2e_launch "PATH=$E2E_TMP/jürgen:\$PATH ./accents"
e2e_wait_for "$bottom_bar"
e2e_keys x
e2e_wait_row 25 " $E2E_TMP/jürgen/café.sh déjà ? (Y/N) N"
e2e_keys y
e2e_wait_for "Press any key to return to text viewer"
e2e_keys Space
e2e_wait_row 4 "Accents"
[ "$(cat "$E2E_TMP/accents.out")" == "déjà" ] ||
  e2e_fail "the parameter reached the program as: $(od -c "$E2E_TMP/accents.out")"
e2e_keys q
e2e_expect_exit 0

# Two program lines: the prompt, the highlight, wrap-around and Esc.
rm -f "$E2E_TMP/child.out"
e2e_run "clear"
e2e_launch "./two"
e2e_wait_for "$bottom_bar"
e2e_keys x
e2e_wait_row 25 " Select program to execute with arrow keys, Press Enter or X to execute, or Esc"
shown_in 25 " Select program" "93|38;5;11" "41|48;5;1" || e2e_fail "the prompt is not yellow on red"
highlighted 3 "First program"
e2e_keys Down
highlighted 20 "Second program"
shown_in 3 "First program" "30|38;5;0" "46|48;5;6" && e2e_fail "row 3 is still highlighted"
e2e_keys Down
highlighted 3 "First program"
e2e_keys Up
highlighted 20 "Second program"
e2e_keys Escape
e2e_wait_for "$bottom_bar"
[ -e "$E2E_TMP/child.out" ] && e2e_fail "Esc ran a program"
# Enter runs the highlighted one: its question names it.
e2e_keys x Down Enter
e2e_wait_row 25 " $BIN/child.sh second ? (Y/N) N"
e2e_keys Escape
e2e_wait_for "$bottom_bar"
e2e_keys q
e2e_expect_exit 0

# A missing program: no question, the message on row 10 of a blank screen.
e2e_run "clear"
e2e_launch "./missing"
e2e_wait_for "$bottom_bar"
e2e_keys x
e2e_wait_row 10 "$(centred "NOTHERE not found.  Press any key.")"
[ "$(e2e_row 2)" == "" ] || e2e_fail "the screen is not blank around the message"
e2e_keys Space
e2e_wait_row 4 "Missing program"
e2e_keys q
e2e_expect_exit 0

# A file that cannot be started: asked about, then reported.
e2e_run "clear"
e2e_launch "./plain"
e2e_wait_for "$bottom_bar"
e2e_keys x
e2e_wait_row 25 " $BIN/notprog.dat ? (Y/N) N"
e2e_keys y
e2e_wait_row 10 "$(centred "Cannot execute NOTPROG.DAT   Press any key.")"
e2e_keys Space
e2e_wait_row 4 "Not a program"
e2e_keys q
e2e_expect_exit 0

# NoPause: straight back to the page. The reader's input is not the
# terminal here, but the child's is.
rm -f "$E2E_TMP/child.input"
e2e_run "clear"
e2e_launch "./nopause </dev/null"
e2e_wait_for "$bottom_bar"
e2e_keys x
e2e_wait_for "? (Y/N) N"
e2e_keys y
e2e_wait_for "$bottom_bar"
wait_alternate 1
[ "$(cat "$E2E_TMP/child.out")" == "quick" ] || e2e_fail "the NoPause program did not run"
[ -f "$E2E_TMP/child.input" ] || e2e_fail "the child's input is not the terminal"
e2e_keys q
e2e_expect_exit 0

# Keys typed before a question answer nothing: a y typed with the X does not
# run the program, and keys the child left unread answer neither the return
# prompt nor, after it, the next X's question.
e2e_run "clear"
e2e_launch "./counter"
e2e_wait_for "$bottom_bar"
e2e_keys x y
e2e_wait_for "counter.sh ? (Y/N) N"
sleep 0.3
e2e_screen | grep -qF "counter.sh ? (Y/N) N" || e2e_fail "a key typed ahead answered the question"
[ -e "$E2E_TMP/counter.out" ] && e2e_fail "a key typed ahead ran the program"
e2e_keys y
e2e_wait_row 2 "counting"
e2e_type "zxy"
e2e_wait_for "Press any key to return to text viewer"
sleep 0.3
e2e_screen | grep -qF "Press any key to return to text viewer" ||
  e2e_fail "a key typed during the child answered the return prompt"
e2e_keys Space
e2e_wait_row 4 "Count"
sleep 0.3
[ "$(cat "$E2E_TMP/counter.out")" == "ran" ] || e2e_fail "the keys typed during the child ran it again"
e2e_screen | grep -qF "(Y/N)" && e2e_fail "the keys typed during the child asked again"
e2e_keys q
e2e_expect_exit 0

# The modes a child set outside the terminal's line settings are the
# reader's own again once it is back.
modes='#{mouse_any_flag} #{keypad_cursor_flag} #{keypad_flag}'
e2e_run "clear"
e2e_launch "./modes"
e2e_wait_for "$bottom_bar"
e2e_keys x
e2e_wait_for "modes.sh ? (Y/N) N"
e2e_keys y
e2e_wait_for "Press any key to return to text viewer"
e2e_wait_format "$modes" "1 1 1"
e2e_keys Space
e2e_wait_row 4 "Modes"
e2e_wait_format "$modes" "0 0 0"
e2e_keys q
e2e_expect_exit 0

# A signal that ends the reader while the return prompt waits gives the
# terminal back as the shell had it: its modes, the cursor, and none of the
# child's modes. Run from sh, which, unlike bash, puts no modes back itself.
for signal in TERM HUP SEGV USR1; do
  e2e_run "clear"
  rm -f "$E2E_TMP/after.modes"
  e2e_launch "sh -c './modes; stty -g >$E2E_TMP/after.modes'"
  e2e_wait_for "$bottom_bar"
  e2e_keys x
  e2e_wait_for "modes.sh ? (Y/N) N"
  e2e_keys y
  e2e_wait_for "Press any key to return to text viewer"
  e2e_wait_format '#{cursor_flag}' 0
  shell=$(pgrep -P "$(tm display-message -p -t "$E2E_TARGET" '#{pane_pid}')")
  reader=$(pgrep -P "$shell") || e2e_fail "no reader process"
  kill "-$signal" "$reader"
  e2e_expect_exit 0
  [ "$(cat "$E2E_TMP/after.modes")" == "$(cat "$E2E_TMP/program.modes")" ] ||
    e2e_fail "SIG$signal at the return prompt left the terminal's modes changed"
  e2e_wait_format '#{cursor_flag}' 1
  e2e_wait_format "$modes" "0 0 0"
done

# QUIRE_SECURE=1: X does nothing and says nothing.
rm -f "$E2E_TMP/child.out"
e2e_run "clear"
e2e_launch "QUIRE_SECURE=1 ./one"
e2e_wait_for "$bottom_bar"
e2e_keys x Down
e2e_wait_row 2 "Line 2"
e2e_screen | grep -qF "(Y/N)" && e2e_fail "X asked with QUIRE_SECURE=1"
e2e_keys q
e2e_expect_exit 0
[ -e "$E2E_TMP/child.out" ] && e2e_fail "a program ran with QUIRE_SECURE=1"

# Ctrl+C reaches the child, not the reader.
e2e_run "clear"
e2e_launch "./waiter"
e2e_wait_for "$bottom_bar"
e2e_keys x
e2e_wait_for "? (Y/N) N"
e2e_keys y
e2e_wait_row 2 "waiting"
e2e_keys C-c
e2e_wait_for "Press any key to return to text viewer"
[ -e "$E2E_TMP/waiter.out" ] && e2e_fail "the child was not interrupted"
e2e_keys Space
e2e_wait_row 4 "Wait"

# A resize while the child runs: the page comes back at the new size.
e2e_keys x
e2e_wait_for "? (Y/N) N"
e2e_keys y
e2e_wait_row 2 "waiting"
e2e_resize 80 30
touch "$E2E_TMP/go"
e2e_wait_for "Press any key to return to text viewer"
e2e_keys Space
e2e_wait_row 29 "Line 28"
e2e_row 30 | grep -qF "$bottom_bar" || e2e_fail "the bottom bar is not on row 30"
e2e_keys q
e2e_expect_exit 0

# The built-in guide's program lines run what they name.
e2e_resize 80 25
e2e_run "clear"
e2e_launch "$QUIRE"
e2e_wait_for "Select with arrow keys"
e2e_keys c
e2e_wait_for "<Q>uit"
e2e_keys f
e2e_wait_for "Text to find:"
e2e_type "Press X to run"
e2e_keys Enter
e2e_wait_for "<G>lobal or <L>ocal search? G"
e2e_keys g
e2e_wait_for ">> Or choose this line to run date"
e2e_keys x
e2e_wait_for " Select program to execute"
e2e_keys Enter
e2e_wait_match '^ /.*/uname -a \? \(Y/N\) N$'
e2e_keys y
e2e_wait_row 1 "Executing UNAME"
e2e_wait_for "$(uname -a | cut -c1-40)"
e2e_wait_for "Press any key to return to text viewer"
e2e_keys Space
e2e_wait_for ">> Or choose this line to run date"
e2e_keys q
e2e_expect_exit 0
