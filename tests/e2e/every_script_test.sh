# Lines of many scripts, bound from a manuscript and from Markdown, through
# every way the reader shows or sends them: the screen in tmux (texts and
# columns, sideways, under a box, without UTF-8), T's file, the plain
# output, the printer file, and back through --unbind to the same bytes.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"
export LC_ALL=C.UTF-8

ACUTE=$(printf '\xcc\x81')      # U+0301, a combining mark.
EMOJI=$(printf '\xef\xb8\x8f')  # U+FE0F, emoji presentation.
ZWJ=$(printf '\xe2\x80\x8d')    # U+200D, the zero-width joiner.
repeat() { printf "$1%.0s" $(seq "$2"); }
X78=$(repeat x 78)
X79=$(repeat x 79)
Y253=$(repeat y 253)
FAMILY="👨${ZWJ}👩${ZWJ}👧"
# Wide characters from column 6 on, past the right edge.
ZH="abcde$(repeat '中文：汉字與標點，' 4)中文：汉字與標點。"

# The table: each line as written, as the book keeps it (NFC), as the
# printer gets it (printf format: code page 437, an ASCII spelling such as
# "oe" or "?" where it has no form,
# a wide character as two columns), and where the screen shows its pieces
# ("COLUMN:TEXT"; the whole line from column 1 when none are given). A
# line wider than a Markdown paragraph's 76 columns is marked "wide".
WRITTEN=() KEPT=() PRINTED=() PIECES=() WIDE=()
line() {
  WRITTEN+=("$1")
  KEPT+=("$2")
  PRINTED+=("$3")
  PIECES+=("${4:-1:$2}")
  WIDE+=("${5:-}")
}
line "Съешь ещё булок" "Съешь ещё булок" "????? ??? ?????"
line "Σοφία ΣΟΦΊΑ βμ" "Σοφία ΣΟΦΊΑ βμ" '\xe4?\xed?\xe0 \xe4?\xe8?? \xe1\xe6'
line "שלום, مرحبا" "שלום, مرحبا" "????, ?????"
line "I ❤${EMOJI} tea" "I ❤${EMOJI} tea" "I ?  tea" "1:I |3:❤${EMOJI}|5: tea"
line "our $FAMILY home" "our $FAMILY home" "our ?  home" "1:our |5:$FAMILY|7: home"
line "日本語の文章、かな。" "日本語の文章、かな。" "$(repeat '? ' 10)"
line "नमस्ते दुनिया" "नमस्ते दुनिया" "???? ?? ? "
line "cafe${ACUTE} q${ACUTE}!" "café q${ACUTE}!" 'caf\x82 q!'
line "œuvre, façade, naïve" "œuvre, façade, naïve" 'oeuvre, fa\x87ade, na\x8bve'
# Full-width colons and commas print as their ASCII forms.
line "$ZH" "$ZH" "abcde$(repeat '? ? : ? ? ? ? ? , ' 4)? ? : ? ? ? ? ? ? " \
  "1:${ZH:0:42}|80:»" wide
line "${X78}日" "${X78}日" "${X78}? " "" wide
line "${X79}本" "${X79}本" "${X79}? " "1:${X79}|80:»" wide
line "${Y253}末" "${Y253}末" "${Y253}? " "1:$(repeat y 79)|80:»" wide
LINES=${#WRITTEN[@]}
ZH_ROW=11  # The rows of the manuscript's book that the tests below name.
JA_ROW=7

{
  echo "Banner: Every script"
  echo
  printf '%s\n' "${WRITTEN[@]}"
} | e2e_manuscript book.txt
e2e_bind book.txt book

# Markdown: the lines one paragraph, a hard line break after each, and
# the wide ones in a code block, whose indent of four stands for their
# first four characters. The Markdown book's own table follows.
MD_KEPT=() MD_PRINTED=() MD_PIECES=()
{
  paragraph=() code=()
  for ((i = 0; i < LINES; i++)); do
    if [ -z "${WIDE[i]}" ]; then
      paragraph+=("${WRITTEN[i]}")
      MD_KEPT+=("${KEPT[i]}")
      MD_PRINTED+=("${PRINTED[i]}")
      MD_PIECES+=("${PIECES[i]}")
    else
      code+=("${WRITTEN[i]:4}")
    fi
  done
  for ((i = 0; i < ${#paragraph[@]}; i++)); do
    printf '%s%s\n' "${paragraph[i]}" "$([ $i -lt $((${#paragraph[@]} - 1)) ] && echo '\')"
  done
  printf '\n```\n'
  printf '%s\n' "${code[@]}"
  printf '```\n'
} >"$E2E_TMP/book.md"
MD_KEPT+=("") MD_PRINTED+=("") MD_PIECES+=("1:")
for ((i = 0; i < LINES; i++)); do
  if [ -n "${WIDE[i]}" ]; then
    MD_KEPT+=("    ${KEPT[i]:4}")
    MD_PRINTED+=("    ${PRINTED[i]:4}")
    MD_PIECES+=("1:    ${PIECES[i]:6}")
  fi
done
e2e_bind book.md mdbook

# A second window draws the rows as they should be, each piece at its own
# column, so that a sequence the terminal measures its own way (tmux takes
# ❤️ as one column) is compared with the terminal's picture of itself.
# Arguments: the first row, then one "|"-separated list of pieces a row.
draw_reference() {
  local row=$1 pieces piece
  shift
  {
    printf 'printf "\\033[H\\033[2J"\n'
    for pieces in "$@"; do
      IFS='|' read -ra piece_list <<<"$pieces"
      for piece in "${piece_list[@]}"; do
        printf 'printf "\\033[%d;%dH%%s" %q\n' "$row" "${piece%%:*}" "${piece#*:}"
      done
      row=$((row + 1))
    done
    printf 'printf "\\033[25;1Hdrawn"; exec sleep 60\n'
  } >"$E2E_TMP/reference.sh"
  tm kill-window -t "$E2E_TARGET:ref" 2>/dev/null
  tm new-window -d -n ref -t "$E2E_TARGET:" "bash $E2E_TMP/reference.sh"
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [ "$(tm capture-pane -p -t "$E2E_TARGET:ref" | sed -n 25p)" == "drawn" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "the reference window did not draw"
    sleep 0.05
  done
}

# Waits until rows first.. of the reader's pane are the rows drawn by
# draw_reference (same arguments).
expect_rows() {
  local first=$1 count=$(($# - 1))
  draw_reference "$@"
  local last=$((first + count - 1)) want
  want=$(tm capture-pane -p -t "$E2E_TARGET:ref" | sed -n "${first},${last}p")
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [ "$(e2e_screen | sed -n "${first},${last}p")" == "$want" ]; do
    if [ $SECONDS -ge $deadline ]; then
      diff <(echo "$want") <(e2e_screen | sed -n "${first},${last}p") >&2
      e2e_fail "rows $first-$last are not as drawn"
    fi
    sleep 0.05
  done
}

# The book's lines as a text file has them, and as the printer gets them:
# from the table of book `$1`.
kept_lines() {
  if [ "$1" == book ]; then printf '%s\n' "${KEPT[@]}"; else printf '%s\n' "${MD_KEPT[@]}"; fi
}

printed_lines() {
  local format formats=("${PRINTED[@]}")
  [ "$1" == book ] || formats=("${MD_PRINTED[@]}")
  for format in "${formats[@]}"; do
    printf "$format\r\n"
  done
}

cd "$E2E_TMP" || exit 1
e2e_start_shell
for book in book mdbook; do
  E2E_TERM="$book"
  # The screen: every line where it belongs, from row 2.
  e2e_launch "QUIRE_PRINTER=$book.prn ./$book"
  e2e_wait_match "^ L: "
  if [ "$book" == book ]; then
    expect_rows 2 "${PIECES[@]}"
  else
    expect_rows 2 "${MD_PIECES[@]}"
  fi

  # T: the whole book, two empty lines and then each line in UTF-8.
  e2e_keys t
  e2e_wait_for "(or Esc)"
  e2e_keys w
  e2e_wait_for "Filename to send to:"
  e2e_type "$book.sent"
  e2e_keys Enter
  { printf '\n\n'; kept_lines $book; } >expected.sent
  deadline=$((SECONDS + E2E_TIMEOUT))
  until cmp -s "$book.sent" expected.sent; do
    [ $SECONDS -ge $deadline ] && { diff expected.sent "$book.sent" >&2; e2e_fail "T's file differs"; }
    sleep 0.05
  done

  # P to the file printer: Epson, the whole book, the page of 66 lines.
  e2e_wait_match "^ L: "
  e2e_keys p
  e2e_wait_for "dot matrix compatible ? E "
  e2e_keys e
  e2e_wait_for "(or Esc)"
  e2e_keys w
  e2e_wait_for "Printing page length: 66"
  e2e_keys Enter
  e2e_wait_for " Pause after each page ? (Y/N) N "
  e2e_keys Enter
  e2e_wait_for " Use alternative line drawing characters ? (Y/N) N "
  e2e_keys Enter
  e2e_wait_match "^ L: "
  e2e_keys q
  e2e_expect_exit 0
  # The page's text: after the page number's line and its blank lines.
  printed_lines $book >expected.prn
  tr -d '\f' <"$book.prn" | sed -n '/1\.\r$/,$p' | sed '1,6d' |
    head -n "$(wc -l <expected.prn)" >"$book.prn.lines"
  cmp -s "$book.prn.lines" expected.prn ||
    { diff <(cat -v expected.prn) <(cat -v "$book.prn.lines") >&2; e2e_fail "the printer's lines differ"; }

  # The plain output: each line in UTF-8.
  "./$book" >"$book.plain" || e2e_fail "the plain output failed"
  cmp -s "$book.plain" <(kept_lines $book) ||
    { diff <(kept_lines $book) "$book.plain" >&2; e2e_fail "the plain output differs"; }

  # Unbound, the lines come back in UTF-8, and bound again, the same bytes.
  "$QUIRE_BIND" --unbind "$book" -o "$book.again.txt" || e2e_fail "--unbind failed"
  sed '1,/^$/d' "$book.again.txt" >"$book.again.lines"
  cmp -s "$book.again.lines" <(kept_lines $book) ||
    { diff <(kept_lines $book) "$book.again.lines" >&2; e2e_fail "the unbound lines differ"; }
  "$QUIRE_BIND" "$book.again.txt" -o "$book.again" --viewer "$QUIRE" >/dev/null 2>&1 ||
    e2e_fail "the unbound manuscript does not bind"
  cmp -s "$book" "$book.again" || e2e_fail "bound again, $book is not the same bytes"
done
E2E_TERM=""

# Sideways (the manuscript's book): « keeps column 1 and » column 80, and a
# wide character cut by the offset leaves a blank, never half of itself.
e2e_launch "./book"
e2e_wait_match "^ L: "
e2e_keys Right Right
expect_rows $JA_ROW "1:«|3:語の文章、かな。"
expect_rows 12 "1:«$(repeat x 75)日" "1:«$(repeat x 76)本" "1:«$(repeat y 78)|80:»"
# To the end of the longest line: offset 175, its last character in
# columns 79 and 80.
e2e_keys Left Left $(repeat 'C-Right ' 22) Left
expect_rows 14 "1:«$(repeat y 77)末"
e2e_keys Home
e2e_keys $(repeat 'C-Left ' 23)
expect_rows 2 "${PIECES[@]}"

# Under a box: the information screen cuts wide characters at its edges
# into "?" and blanks, and closing it brings every glyph back.
e2e_keys i
e2e_wait_match "┌"
BOX_ROW="│$(repeat ' ' 61)│"
expect_rows $JA_ROW "1:日本語|7:? $BOX_ROW"
expect_rows $ZH_ROW "1:${ZH:0:6}|8: $BOX_ROW |74:${ZH:39:3}|80:»"
e2e_keys Escape
e2e_wait_gone "┌"
expect_rows 2 "${PIECES[@]}"
e2e_keys q
e2e_expect_exit 0

# Without a UTF-8 locale: code page letters as their ASCII look-alikes, a
# letter spelt in ASCII as the first of its letters, everything else "?", a
# wide character as "?" and a blank.
e2e_start_shell LANG=C LC_ALL=C
e2e_launch "./book"
e2e_wait_row 2 "????? ??? ?????"
expect_rows 3 "1:????a ????? ?u" "1:????, ?????" "1:I ?  tea" "1:our ?  home" \
  "1:$(repeat '? ' 10)" "1:???? ?? ?" "1:cafe q!" "1:ouvre, facade, naive" \
  "1:abcde$(repeat '? ? : ? ? ? ? ? , ' 4)? >"
e2e_keys q
e2e_expect_exit 0
# Banner, title lines, section titles and information lines in their own
# letters: centred by their columns in the menu, the banner and the section
# title in the top bar, the information line in its box.
{
  echo "Banner: Война и мир 中文"
  echo "Title: 日本語の本"
  echo "Title: Σοφία"
  echo "Info: 作者 Лев Толстой"
  echo
  echo "# Глава первая"
  echo "text"
  echo "# 第二章 見出し"
  echo "text"
} | e2e_manuscript titles.txt
e2e_bind titles.txt titles
e2e_start_shell
e2e_launch "./titles"
e2e_wait_for "Select with arrow keys"
SHADE="░░░░░░░░░░░▒▒▒▒▒▓▓▓█"
EDGE="█▓▓▓▒▒▒▒▒░░░░░░░░░░"
expect_rows 2 "1:$SHADE|36:日本語の本|62:$EDGE" "1:$SHADE|38:Σοφία|62:$EDGE"
expect_rows 13 "1:│|35:Глава первая|80:│" "1:│|35:第二章 見出し|80:│"
e2e_keys Down Enter
expect_rows 1 "1:Война и мир 中文|32:§-第二章 見出し|62:F1, <M>enu, <I>nfo"
e2e_keys i
expect_rows 8 "1:        │|32:作者 Лев Толстой|71:│"
e2e_keys Escape
e2e_wait_gone "作者"
e2e_keys q
e2e_expect_exit 0
echo "every script: ok"
