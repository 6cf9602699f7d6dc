# Helpers for the terminal layer's end-to-end tests: the probe program in a
# private tmux server. Sourced with the build directory as $1.

set -u

T_BUILD=$(cd "${1:?usage: bash script BUILD_DIR}" && pwd)
PROBE="$T_BUILD/tests/quire_terminal_probe"
T_SOCKET="quire-term-$$-0"
T_SERVERS=0
T_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quire-term.XXXXXX")

t_cleanup() {
  tmux -L "$T_SOCKET" -f /dev/null kill-server >/dev/null 2>&1
  rm -rf "$T_TMP"
}
trap t_cleanup EXIT
trap 'exit 1' INT TERM HUP

if [ ! -x "$PROBE" ]; then
  echo "terminal test: $PROBE is not built" >&2
  exit 1
fi

tm() {
  tmux -L "$T_SOCKET" -f /dev/null "$@"
}

t_screen() {
  tm capture-pane -p -t probe
}

t_fail() {
  echo "FAIL [${T_TERM:-}]: $*" >&2
  echo "---- screen ----" >&2
  t_screen >&2 || true
  echo "----------------" >&2
  exit 1
}

# Waits until row $1 of the pane is exactly $2.
t_wait_row() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ "$(t_screen | sed -n "${1}p")" = "$2" ] && return 0
    sleep 0.02
  done
  t_fail "row $1 is not \"$2\""
}

# Waits until the pane's format $1 (tmux display) is $2.
t_wait_format() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ "$(tm display -p -t probe "$1")" = "$2" ] && return 0
    sleep 0.02
  done
  t_fail "$1 is not $2"
}

# A shell with prompt "$ " in a fresh 80 x 25 session whose terminal type is
# $1; further arguments are NAME=VALUE settings.
t_start() {
  T_TERM=$1
  shift
  # A fresh server each time: a new one on a socket just killed may not start.
  tm kill-server >/dev/null 2>&1
  T_SERVERS=$((T_SERVERS + 1))
  T_SOCKET="quire-term-$$-$T_SERVERS"
  local settings=(-e "LANG=C.UTF-8" -e "LC_ALL=C.UTF-8")
  local setting
  for setting in "$@"; do
    settings+=(-e "$setting")
  done
  echo "PS1='\$ '" >"$T_TMP/.bashrc"
  tm -f /dev/null new-session -d -s probe -x 80 -y 25 -c "$T_TMP" \
    "${settings[@]}" "bash --noprofile --rcfile $T_TMP/.bashrc" ||
    t_fail "tmux did not start"
  tm set-option -g status off >/dev/null
  tm set-option -g default-terminal "$T_TERM" >/dev/null
  tm respawn-pane -k -t probe -c "$T_TMP" \
    "TERM=$T_TERM bash --noprofile --rcfile $T_TMP/.bashrc" ||
    t_fail "no shell"
  t_wait_row 1 '$'
}

# Runs the probe in mode $1 and waits for its first row $2.
t_probe() {
  tm send-keys -t probe "$PROBE $1" Enter
  t_wait_row 1 "$2"
}
