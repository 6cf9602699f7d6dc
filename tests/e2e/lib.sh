# The library of every end-to-end test: the real binaries (the reader, the
# binder, the terminal probe) in a private tmux server with an 80 x 25
# window. A test script starts with
#
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"   # $1: the build dir
#
# and then binds its books, starts a shell in the pane (e2e_start_shell, or
# e2e_start_terminal for a given terminal type), types commands and checks
# the screen. Every check that fails prints the screen and ends the script
# with exit code 1; the server is killed on every way out.
#
# QUIRE_E2E_UPDATE=1 writes golden files instead of comparing them.

set -u

E2E_BUILD=$(cd "${1:?usage: bash script BUILD_DIR}" && pwd)
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_GOLDEN="$E2E_DIR/golden"
QUIRE="$E2E_BUILD/quire"
QUIRE_BIND="$E2E_BUILD/quire-bind"
# The binder may still be built in its own folder of the build.
[ -x "$QUIRE_BIND" ] || QUIRE_BIND="$E2E_BUILD/tools/bind/quire-bind"
# The small program on the real terminal layer (tests/support).
PROBE="$E2E_BUILD/tests/quire_terminal_probe"
# Each session gets a server of its own: one started on a socket just
# killed may not come up.
E2E_SERVERS=0
E2E_SOCKET="quire-e2e-$$-0"
E2E_TARGET="e2e"
E2E_TERM=""  # The terminal type of e2e_start_terminal, for failure reports.
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quire-e2e.XXXXXX")
E2E_TIMEOUT=${E2E_TIMEOUT:-10}  # Seconds any single wait may take.
# The reader keeps the place where it stopped in the user's state directory:
# every program a test runs, in a session or not, has its home and state
# directory in the scratch folder instead (hidden, like .bashrc, from the
# tests that list what they made there).
export HOME="$E2E_TMP/.home" XDG_STATE_HOME="$E2E_TMP/.state"
mkdir -p "$HOME"

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" -f /dev/null kill-server >/dev/null 2>&1
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
trap 'exit 1' INT TERM HUP

for program in "$QUIRE" "$QUIRE_BIND" "$PROBE"; do
  if [ ! -x "$program" ]; then
    echo "e2e: $program is not built" >&2
    exit 1
  fi
done

# tmux on the private server.
tm() {
  tmux -L "$E2E_SOCKET" -f /dev/null "$@"
}

# The plain text of the pane, one line per row (trailing blanks dropped).
e2e_screen() {
  tm capture-pane -p -t "$E2E_TARGET"
}

# The pane with its attributes as escape sequences, for golden files.
e2e_screen_styled() {
  tm capture-pane -p -e -t "$E2E_TARGET"
}

# Row `n` (from 1) of the pane, as text.
e2e_row() {
  e2e_screen | sed -n "${1}p"
}

# Row `n` of the pane with its attributes.
e2e_styled_row() {
  e2e_screen_styled | sed -n "${1}p"
}

e2e_fail() {
  echo "FAIL${E2E_TERM:+ [$E2E_TERM]}: $*" >&2
  echo "---- screen ----" >&2
  e2e_screen >&2 || true
  echo "----------------" >&2
  exit 1
}

# Starts a fresh server and session with a plain shell whose prompt is "$ ",
# in E2E_TMP, with a UTF-8 locale, the terminal type `term` (tmux's own when
# empty) and the NAME=VALUE settings that follow in its environment.
e2e_new_session() {
  local term=$1
  shift
  tm kill-server >/dev/null 2>&1
  E2E_SERVERS=$((E2E_SERVERS + 1))
  E2E_SOCKET="quire-e2e-$$-$E2E_SERVERS"
  local settings=(-e "LANG=C.UTF-8" -e "LC_ALL=C.UTF-8"
    -e "HOME=$HOME" -e "XDG_STATE_HOME=$XDG_STATE_HOME")
  local setting
  for setting in "$@"; do
    settings+=(-e "$setting")
  done
  # Bash ignores a PS1 from the environment, so the prompt comes from an rc file.
  echo "PS1='\$ '" >"$E2E_TMP/.bashrc"
  local shell="bash --noprofile --rcfile $E2E_TMP/.bashrc"
  tm new-session -d -s "$E2E_TARGET" -x 80 -y 25 -c "$E2E_TMP" "${settings[@]}" \
    "$shell" || e2e_fail "tmux did not start"
  tm set-option -g status off >/dev/null
  if [ -n "$term" ]; then
    tm set-option -g default-terminal "$term" >/dev/null
    tm respawn-pane -k -t "$E2E_TARGET" -c "$E2E_TMP" "TERM=$term $shell" ||
      e2e_fail "no shell"
  fi
  e2e_wait_row 1 '$'
}

# The shell of e2e_new_session on tmux's own terminal type.
e2e_start_shell() {
  e2e_new_session "" "$@"
}

# The shell of e2e_new_session on the terminal type `term` ($1).
e2e_start_terminal() {
  E2E_TERM=$1
  e2e_new_session "$@"
}

# Types `text` literally, then Enter.
e2e_run() {
  tm send-keys -t "$E2E_TARGET" -l "$1"
  tm send-keys -t "$E2E_TARGET" Enter
}

# Sends tmux key names (Down, PgDn, M-c, C-s, Escape, q, ...).
e2e_keys() {
  tm send-keys -t "$E2E_TARGET" "$@"
}

# Sends text literally, no Enter.
e2e_type() {
  tm send-keys -t "$E2E_TARGET" -l "$1"
}

# Polls until the pane shows `text` (a fixed string) somewhere, or fails
# after E2E_TIMEOUT seconds.
e2e_wait_for() {
  local text=$1 deadline=$((SECONDS + E2E_TIMEOUT))
  while ! e2e_screen | grep -qF -- "$text"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "timed out waiting for: $text"
    sleep 0.05
  done
}

# Polls until some row of the pane matches the extended regular expression
# `pattern`.
e2e_wait_match() {
  local pattern=$1 deadline=$((SECONDS + E2E_TIMEOUT))
  while ! e2e_screen | grep -qE -- "$pattern"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "timed out waiting for a row matching: $pattern"
    sleep 0.05
  done
}

# Polls until the pane no longer shows `text`.
e2e_wait_gone() {
  local text=$1 deadline=$((SECONDS + E2E_TIMEOUT))
  while e2e_screen | grep -qF -- "$text"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "timed out waiting for removal of: $text"
    sleep 0.05
  done
}

# Polls until row `n` is exactly `text` (trailing blanks ignored).
e2e_wait_row() {
  local n=$1 text=$2 deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$(e2e_row "$n" | sed 's/ *$//')" != "$text" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "timed out waiting for row $n to be: $text"
    sleep 0.05
  done
}

# Polls until the pane's text differs from `before` (an earlier e2e_screen),
# for keys whose effect has no text of its own to wait for.
e2e_wait_change() {
  local before=$1 deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$(e2e_screen)" == "$before" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "timed out waiting for the screen to change"
    sleep 0.05
  done
}

# Starts a command in the shell (typically the reader) without waiting for
# it; e2e_expect_exit then waits for it to end and checks its exit code.
E2E_RUN_COUNT=0
e2e_launch() {
  E2E_RUN_COUNT=$((E2E_RUN_COUNT + 1))
  e2e_run "$1; echo \"e2e-done-$E2E_RUN_COUNT=\$?\""
}

# Waits for the last launched command to end; its exit code is then in
# E2E_STATUS.
E2E_STATUS=""
e2e_wait_end() {
  local mark="e2e-done-$E2E_RUN_COUNT"
  e2e_wait_match "^$mark=[0-9]+"
  E2E_STATUS=$(e2e_screen | sed -n "s/^$mark=\([0-9]*\).*/\1/p" | tail -1)
}

# Waits for the last launched command to end and fails unless it ended with
# exit code `code`.
e2e_expect_exit() {
  e2e_wait_end
  [ "$E2E_STATUS" == "$1" ] || e2e_fail "exit code $E2E_STATUS, expected $1"
}

# Runs a command that ends by itself and waits for it; see E2E_STATUS.
e2e_run_to_end() {
  e2e_launch "$1"
  e2e_wait_end
}

# Whether the pane is on its alternate screen (1) or the normal one (0).
e2e_alternate_on() {
  tm display-message -p -t "$E2E_TARGET" '#{alternate_on}'
}

# Polls until the pane's tmux format `format` ($1, such as
# '#{alternate_on}') reads `value`.
e2e_wait_format() {
  local format=$1 value=$2 deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$(tm display-message -p -t "$E2E_TARGET" "$format")" != "$value" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "$format is not $value"
    sleep 0.02
  done
}

# Runs the terminal probe in mode `mode` and waits for its first row to be
# `first`.
e2e_probe() {
  tm send-keys -t "$E2E_TARGET" "$PROBE $1" Enter
  e2e_wait_row 1 "$2"
}

# Resizes the window to `columns` x `rows`.
e2e_resize() {
  tm resize-window -t "$E2E_TARGET" -x "$1" -y "$2" || e2e_fail "resize failed"
}

# Fails unless the pane (with attributes) comes to equal
# tests/e2e/golden/<name> within E2E_TIMEOUT seconds; polling, so that a
# screen still being drawn is not compared half done.
e2e_expect_golden() {
  local name=$1 actual="$E2E_TMP/$1.actual"
  if [ "${QUIRE_E2E_UPDATE:-}" == "1" ]; then
    sleep 0.5
    e2e_screen_styled >"$E2E_GOLDEN/$name"
    return
  fi
  [ -f "$E2E_GOLDEN/$name" ] || e2e_fail "no golden file $name"
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while true; do
    e2e_screen_styled >"$actual"
    cmp -s "$actual" "$E2E_GOLDEN/$name" && return
    if [ $SECONDS -ge $deadline ]; then
      diff "$E2E_GOLDEN/$name" "$actual" | cat -v >&2
      e2e_fail "screen differs from golden $name"
    fi
    sleep 0.05
  done
}

# Writes standard input to the manuscript `$E2E_TMP/<name>`.
e2e_manuscript() {
  cat >"$E2E_TMP/$1"
}

# Binds manuscript `$E2E_TMP/<name>` into the reader `$E2E_TMP/<book>`.
e2e_bind() {
  local name=$1 book=$2
  "$QUIRE_BIND" "$E2E_TMP/$name" -o "$E2E_TMP/$book" --viewer "$QUIRE" >"$E2E_TMP/bind.log" 2>&1 ||
    { cat "$E2E_TMP/bind.log" >&2; e2e_fail "quire-bind refused $name"; }
}

# Prints `count` numbered lines "Line 1" .. "Line <count>".
e2e_numbered_lines() {
  local i
  for ((i = 1; i <= $1; i++)); do
    echo "Line $i"
  done
}
