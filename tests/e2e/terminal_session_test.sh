# The terminal's life around the reader: given back clean on every signal
# that ends it, left and retaken around Ctrl+Z, and followed through resizes.

source "$(dirname "${BASH_SOURCE[0]}")/terminal_lib.sh" "$1"

probe_pid() {
  local shell
  shell=$(tm display -p -t probe '#{pane_pid}')
  pgrep -P "$shell"
}

# The shell's terminal modes now, in the file $1.
save_modes() {
  tm send-keys -t probe "clear; stty -g >$T_TMP/$1" Enter
  t_wait_row 1 '$'
}

check_clean_after() {
  local signal=$1
  save_modes before
  t_probe keys "keys: rows 25"
  t_wait_format '#{alternate_on}' 1
  local pid
  pid=$(probe_pid) || t_fail "no probe process"
  kill "-$signal" "$pid"
  t_wait_format '#{alternate_on}' 0
  t_wait_format '#{cursor_flag}' 1
  save_modes after
  cmp -s "$T_TMP/before" "$T_TMP/after" ||
    t_fail "terminal modes changed after SIG$signal"
}

check_suspend() {
  save_modes before
  t_probe keys "keys: rows 25"
  tm send-keys -t probe x
  t_wait_row 2 "key 1: 120 0"
  tm send-keys -t probe C-z
  t_wait_format '#{alternate_on}' 0
  save_modes during
  cmp -s "$T_TMP/before" "$T_TMP/during" || t_fail "modes while suspended"
  tm send-keys -t probe fg Enter
  t_wait_format '#{alternate_on}' 1
  t_wait_row 2 "key 1: 120 0"
  t_wait_row 25 "bottom row"
  tm send-keys -t probe C-s
  t_wait_row 2 "key 2: 19 0"
  tm send-keys -t probe q
  t_wait_format '#{alternate_on}' 0
}

check_resize() {
  t_probe keys "keys: rows 25"
  tm resize-window -t probe -x 100 -y 30
  t_wait_row 1 "keys: rows 30"
  t_wait_row 30 "bottom row"
  tm resize-window -t probe -x 100 -y 60
  t_wait_row 1 "keys: rows 50"
  t_wait_row 50 "bottom row"
  tm resize-window -t probe -x 70 -y 30
  t_wait_row 1 "The terminal is too small."
  # Keys typed meanwhile are not taken.
  tm send-keys -t probe y
  tm resize-window -t probe -x 80 -y 24
  t_wait_row 1 "keys: rows 24"
  t_wait_row 24 "bottom row"
  [ "$(t_screen | sed -n 2p)" = "" ] || t_fail "a key was taken while too small"
  tm send-keys -t probe q
  t_wait_format '#{alternate_on}' 0
  tm resize-window -t probe -x 80 -y 25
}

# The one-line scroll reaches the terminal as a scroll of rows 2-24 and one
# new row; what the terminal shows must still be the page.
check_scroll() {
  t_probe scroll scroll
  tm send-keys -t probe a b c
  t_wait_row 24 "line 26"
  t_wait_row 2 "line 4"
  t_wait_row 23 "line 25"
  t_wait_row 25 "bottom"
  tm send-keys -t probe q
  t_wait_format '#{alternate_on}' 0
}

# Without an alternate screen (the Linux console) the end clears the screen
# and leaves the cursor at the top left: the prompt comes on row 1, and
# nothing of the last screen stays behind.
check_cleared_without_alternate_screen() {
  t_probe keys "keys: rows 25"
  tm send-keys -t probe q
  t_wait_row 1 '$'
  if t_screen | grep -q "bottom row"; then
    t_fail "the last screen stayed behind"
  fi
  [ "$(tm display -p -t probe '#{cursor_y}')" = 0 ] || t_fail "cursor not on row 1"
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
  t_start "$term"
  check_scroll
  for signal in TERM HUP INT QUIT SEGV ABRT; do
    check_clean_after "$signal"
  done
  check_suspend
  check_resize
done
t_start xterm-256color
for signal in $(ending_signals); do
  check_clean_after "$signal"
done
t_start linux
check_cleared_without_alternate_screen
echo "terminal session: ok"
