# The place where the reader stopped in a book, remembered across runs: the
# first screen offers it on the bottom row until the first key, Ctrl+S
# before any S goes back to it; nothing is kept by a run that moved no page,
# under QUIRE_SECURE=1, or where the state directory cannot be.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

for name in book other; do
  {
    echo "Banner: Place book $name"
    echo
    echo "# The only section"
    e2e_numbered_lines 100
  } | e2e_manuscript "$name.txt"
  e2e_bind "$name.txt" "$name"
done

places="$XDG_STATE_HOME/quire"

e2e_start_shell

# Runs the book `book` with the tmux keys that follow, then q; exit code 0.
read_book() {
  local book=$1
  shift
  e2e_launch "./$book"
  e2e_wait_row 2 "Line 1"
  local key
  for key in "$@"; do
    local before
    before=$(e2e_screen)
    e2e_keys "$key"
    e2e_wait_change "$before"
  done
  e2e_keys q
  e2e_expect_exit 0
  e2e_run clear
  e2e_wait_row 1 '$'
}

# A run that moves no page keeps nothing.
read_book book
[ ! -e "$places" ] || e2e_fail "a run that moved no page kept a place"

# The place of a book, by its CRC: the first line of the file holds it.
kept_place() {
  local file
  for file in "$places"/????????.place; do
    head -n 1 "$file"
  done
}

read_book book PgDn PgDn Right
kept=$(kept_place) || e2e_fail "no place kept"
[ "$kept" == "line 45 column 1" ] || e2e_fail "kept: $kept"

# The next run starts as always, offering the place until the first key;
# Ctrl+S goes back to where the last ended.
e2e_launch "./book"
e2e_wait_row 2 "Line 1"
e2e_wait_match '^ +Ctrl\+S: back to where you stopped, line 45 *$'
e2e_keys Down
e2e_wait_row 2 "Line 2"
e2e_wait_match '^ L: '
e2e_keys Up C-s
e2e_wait_match '^.ne 45 *$'
e2e_keys Home Left
e2e_wait_row 2 "Line 1"
# S and Ctrl+S of this run are its own.
e2e_keys PgDn s Home
e2e_wait_row 2 "Line 1"
e2e_keys C-s
e2e_wait_row 2 "Line 23"
e2e_keys q
e2e_expect_exit 0
[ "$(kept_place)" == "line 23 column 0" ] || e2e_fail "the second run's place"

# Another book has a place of its own.
e2e_launch "./other"
e2e_wait_row 2 "Line 1"
e2e_keys C-s End
e2e_wait_row 24 "Line 100"
e2e_keys q
e2e_expect_exit 0
[ "$(kept_place | wc -l)" == 2 ] || e2e_fail "one place per book"

# QUIRE_SECURE=1 recalls and keeps nothing.
e2e_launch "QUIRE_SECURE=1 ./book"
e2e_wait_row 2 "Line 1"
e2e_keys C-s PgDn PgDn PgDn
e2e_wait_row 2 "Line 67"
e2e_keys q
e2e_expect_exit 0
kept_place | grep -qx "line 23 column 0" || e2e_fail "secure run kept its place"

# A damaged place is ignored.
for file in "$places"/*.place; do
  printf 'garbage\0\n' >"$file"
done
e2e_launch "./book"
e2e_wait_row 2 "Line 1"
e2e_keys C-s Down
e2e_wait_row 2 "Line 2"
e2e_keys q
e2e_expect_exit 0

# A state directory that cannot be made: the reader ends as always and says
# nothing. The command is typed only once the shell has cleared the screen
# and prompts again, so that it stands alone on row 1.
e2e_run clear
e2e_wait_row 1 '$'
e2e_launch "XDG_STATE_HOME=/dev/null/state ./book 2>said.err"
e2e_wait_row 2 "Line 1"
e2e_keys PgDn
e2e_wait_row 2 "Line 23"
e2e_keys q
e2e_expect_exit 0
[ ! -s "$E2E_TMP/said.err" ] || e2e_fail "something was said: $(cat "$E2E_TMP/said.err")"
[ "$(e2e_row 2)" == "e2e-done-$E2E_RUN_COUNT=0" ] || e2e_fail "something was said"

echo "reader place: ok"
