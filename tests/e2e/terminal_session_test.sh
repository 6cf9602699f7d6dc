# The terminal's life around the reader: given back clean on every signal
# that ends it, left and retaken around Ctrl+Z, and followed through resizes.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

probe_pid() {
  local shell
  shell=$(tm display -p -t "$E2E_TARGET" '#{pane_pid}')
  pgrep -P "$shell"
}

# The shell's terminal modes now, in the file $1.
save_modes() {
  tm send-keys -t "$E2E_TARGET" "clear; stty -g >$E2E_TMP/$1" Enter
  e2e_wait_row 1 '$'
}

check_clean_after() {
  local signal=$1
  save_modes before
  e2e_probe keys "keys: rows 25"
  e2e_wait_format '#{alternate_on}' 1
  local pid
  pid=$(probe_pid) || e2e_fail "no probe process"
  kill "-$signal" "$pid"
  e2e_wait_format '#{alternate_on}' 0
  e2e_wait_format '#{cursor_flag}' 1
  save_modes after
  cmp -s "$E2E_TMP/before" "$E2E_TMP/after" ||
    e2e_fail "terminal modes changed after SIG$signal"
}

check_suspend() {
  save_modes before
  e2e_probe keys "keys: rows 25"
  tm send-keys -t "$E2E_TARGET" x
  e2e_wait_row 2 "key 1: 120 0"
  tm send-keys -t "$E2E_TARGET" C-z
  e2e_wait_format '#{alternate_on}' 0
  save_modes during
  cmp -s "$E2E_TMP/before" "$E2E_TMP/during" || e2e_fail "modes while suspended"
  tm send-keys -t "$E2E_TARGET" fg Enter
  e2e_wait_format '#{alternate_on}' 1
  e2e_wait_row 2 "key 1: 120 0"
  e2e_wait_row 25 "bottom row"
  tm send-keys -t "$E2E_TARGET" C-s
  e2e_wait_row 2 "key 2: 19 0"
  tm send-keys -t "$E2E_TARGET" q
  e2e_wait_format '#{alternate_on}' 0
}

check_resize() {
  e2e_probe keys "keys: rows 25"
  # 100 columns: the screen in the middle, ten columns in.
  tm resize-window -t "$E2E_TARGET" -x 100 -y 30
  e2e_wait_row 1 "          keys: rows 30"
  e2e_wait_row 30 "          bottom row"
  tm resize-window -t "$E2E_TARGET" -x 100 -y 60
  e2e_wait_row 1 "          keys: rows 50"
  e2e_wait_row 50 "          bottom row"
  tm resize-window -t "$E2E_TARGET" -x 70 -y 30
  # The notice in the middle too: 22 columns in on a terminal of 70.
  e2e_wait_row 1 "$(printf '%22s' '')The terminal is too small."
  # Keys typed meanwhile are not taken.
  tm send-keys -t "$E2E_TARGET" y
  tm resize-window -t "$E2E_TARGET" -x 80 -y 24
  e2e_wait_row 1 "keys: rows 24"
  e2e_wait_row 24 "bottom row"
  [ "$(e2e_screen | sed -n 2p)" = "" ] || e2e_fail "a key was taken while too small"
  tm send-keys -t "$E2E_TARGET" q
  e2e_wait_format '#{alternate_on}' 0
  tm resize-window -t "$E2E_TARGET" -x 80 -y 25
}

# The one-line scroll reaches the terminal as a scroll of rows 2-24 and one
# new row; what the terminal shows must still be the page.
check_scroll() {
  e2e_probe scroll scroll
  tm send-keys -t "$E2E_TARGET" a b c
  e2e_wait_row 24 "line 26"
  e2e_wait_row 2 "line 4"
  e2e_wait_row 23 "line 25"
  e2e_wait_row 25 "bottom"
  tm send-keys -t "$E2E_TARGET" q
  e2e_wait_format '#{alternate_on}' 0
}

# Without an alternate screen (the Linux console) the end clears the screen
# and leaves the cursor at the top left: the prompt comes on row 1, and
# nothing of the last screen stays behind.
check_cleared_without_alternate_screen() {
  e2e_probe keys "keys: rows 25"
  tm send-keys -t "$E2E_TARGET" q
  e2e_wait_row 1 '$'
  if e2e_screen | grep -q "bottom row"; then
    e2e_fail "the last screen stayed behind"
  fi
  [ "$(tm display -p -t "$E2E_TARGET" '#{cursor_y}')" = 0 ] || e2e_fail "cursor not on row 1"
}

# Every signal whose default action ends the program, but SIGKILL.
ending_signals() {
  echo TERM HUP INT QUIT SEGV ABRT BUS FPE ILL TRAP SYS XCPU XFSZ USR1 USR2 \
    ALRM PIPE VTALRM PROF IO PWR STKFLT
  local n
  for ((n = $(kill -l RTMIN); n <= $(kill -l RTMAX); n++)); do
    echo "$n"
  done
}

for term in tmux-256color xterm-256color; do
  e2e_start_terminal "$term"
  check_scroll
  for signal in TERM HUP INT QUIT SEGV ABRT; do
    check_clean_after "$signal"
  done
  check_suspend
  check_resize
done
e2e_start_terminal xterm-256color
for signal in $(ending_signals); do
  check_clean_after "$signal"
done
e2e_start_terminal linux
check_cleared_without_alternate_screen
echo "terminal session: ok"
