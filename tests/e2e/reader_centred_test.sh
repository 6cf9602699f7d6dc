# A terminal wider than the screen's 80 columns shows it in its middle, the
# columns on both sides blank in the terminal's own colours; one taller than
# 50 rows has the 50 at its top. The cursor and the too-small notice follow,
# and so does a resize while the reader waits for a key.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Centred book"
  echo
  echo "# The only section"
  e2e_numbered_lines 100
} | e2e_manuscript book.txt
e2e_bind book.txt book

# Waits until row $2 is the screen's text $3, $1 blank columns in from the
# left, with nothing but blanks in the terminal's own colours on either side.
wait_centred() {
  local left=$1 row=$2 text=$3 deadline=$((SECONDS + E2E_TIMEOUT))
  local want
  want="$(printf '%*s' "$left" '')$text"
  until [ "$(e2e_row "$row" | sed 's/ *$//')" == "$want" ]; do
    [ $SECONDS -ge $deadline ] &&
      e2e_fail "row $row is not '$text' at column $((left + 1)): '$(e2e_row "$row")'"
    sleep 0.05
  done
  # The margin carries no colour of its own: the styled row starts with its
  # blanks, and the screen's own colours come only after them.
  local styled
  styled=$(e2e_styled_row "$row")
  [ "${styled:0:$left}" == "$(printf '%*s' "$left" '')" ] ||
    e2e_fail "the left margin of row $row is not plain: $(printf '%q' "${styled:0:40}")"
}

e2e_start_shell
for columns in 81 120 200; do
  left=$(((columns - 80) / 2))
  e2e_resize "$columns" 30
  e2e_run "clear"
  e2e_launch "./book"
  wait_centred "$left" 2 "Line 1"
  e2e_row 1 | grep -q "^$(printf '%*s' "$left" '')Centred book" ||
    e2e_fail "$columns columns: the top bar is not at column $((left + 1))"
  e2e_row 30 | grep -q "<Q>uit" || e2e_fail "$columns columns: no bottom bar"
  # The right margin is blank too.
  [ "$(e2e_row 2 | cut -c $((left + 81))- | tr -d ' ')" == "" ] ||
    e2e_fail "$columns columns: something right of the screen"
  # The cursor of a prompt stands after its text on the centred row.
  e2e_keys f
  e2e_wait_for "Text to find:"
  e2e_type "Line 9"
  e2e_wait_format '#{cursor_x},#{cursor_y}' "$((left + 21)),29"
  e2e_keys Escape
  e2e_wait_gone "Text to find:"
  e2e_keys q
  e2e_expect_exit 0
done

# 120 -> 80 -> 120 while the reader waits: the page moves with the middle.
e2e_resize 120 30
e2e_run "clear"
e2e_launch "./book"
wait_centred 20 2 "Line 1"
e2e_keys NPage
wait_centred 20 2 "Line 28"
e2e_resize 80 30
wait_centred 0 2 "Line 28"
e2e_resize 120 30
wait_centred 20 2 "Line 28"
wait_centred 20 29 "Line 55"

# Taller than 50 rows: the 50 at the top, blank below.
e2e_resize 120 60
wait_centred 20 49 "Line 75"
e2e_row 50 | grep -q "<Q>uit" || e2e_fail "the bottom bar is not on row 50"
[ "$(e2e_screen | sed -n '51,60p' | tr -d ' \n')" == "" ] ||
  e2e_fail "rows below the 50 are not blank"

# Too small: the notice in the middle of the terminal's width.
e2e_resize 120 20
notice="Quire needs at least 80 x 24; this one is 120 x 20."
wait_centred $(((120 - ${#notice}) / 2)) 2 "$notice"
e2e_resize 120 30
wait_centred 20 2 "Line 28"
e2e_keys q
e2e_expect_exit 0
echo "reader centred: ok"
