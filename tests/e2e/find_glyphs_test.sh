# Find in a Russian and Greek book, typed in UTF-8 at the prompt: the
# prompt shows the letters as typed and Backspace takes a whole one; small
# letters find capitals and capitals small letters, a capital the book never
# uses included; the hit is highlighted over its letters; Enter repeats.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

{
  echo "Banner: Glyph finding"
  echo
  echo "# The only section"
  e2e_numbered_lines 300 | sed \
    -e '150s/$/ Привет, мир/' \
    -e '220s/$/ η σοφία/' \
    -e '260s/$/ ещё раз ПРИВЕТ/'
} | e2e_manuscript book.txt
e2e_bind book.txt book

e2e_start_shell
e2e_launch "./book"
e2e_wait_row 2 "Line 1"

e2e_keys f
e2e_wait_for "Text to find:"
e2e_type "приветы"
e2e_wait_for "Text to find: приветы"
e2e_keys BSpace
e2e_wait_match "Text to find: привет +<P>rint"
e2e_keys Enter
e2e_wait_for "<G>lobal or <L>ocal search? G"
e2e_keys g
e2e_wait_row 12 "Line 150 Привет, мир"
e2e_wait_row 2 "Line 140"
black_on_cyan=$'(\e\\[30m\e\\[46m|\e\\[46m\e\\[30m|\e\\[(30;46|46;30)m)'
e2e_styled_row 12 | grep -qE "${black_on_cyan}Привет" ||
  e2e_fail "the hit is not black on cyan: $(e2e_styled_row 12 | cat -v)"
# Enter repeats: the capitals of line 260.
e2e_keys Enter
e2e_wait_row 12 "Line 260 ещё раз ПРИВЕТ"
e2e_styled_row 12 | grep -qE "${black_on_cyan}ПРИВЕТ" ||
  e2e_fail "the repeat's hit is not black on cyan: $(e2e_styled_row 12 | cat -v)"

# Capitals the book never uses find its small letters: Σ and Φ are code
# page letters, Ο, Ί and Α not.
e2e_keys f
e2e_wait_for "Text to find: привет"
e2e_type "ΣΟΦΊΑ"
e2e_wait_for "Text to find: ΣΟΦΊΑ"
e2e_keys Enter
e2e_wait_for "<G>lobal or <L>ocal search? G"
e2e_keys g
e2e_wait_row 12 "Line 220 η σοφία"
e2e_styled_row 12 | grep -qE "${black_on_cyan}σοφία" ||
  e2e_fail "the Greek hit is not black on cyan: $(e2e_styled_row 12 | cat -v)"

e2e_keys q
e2e_expect_exit 0
echo "find glyphs: ok"
