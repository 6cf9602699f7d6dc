# A Russian, a Greek and a Japanese book read, searched and sent: find
# folds case in every script (привет finds Привет and ПРИВЕТ, ΣΟΦΊΑ finds
# σοφία), typed at the prompt in UTF-8; the hit is highlighted over its
# columns, wide ones too; repeat goes on to the next; T writes the screen's
# lines exactly.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"
export LC_ALL=C.UTF-8

# A book of `count` filler lines in `script`'s words, with `hits` lines
# (NUMBER=TEXT) in their places.
make_book() {
  local name=$1 filler=$2 count=$3
  shift 3
  {
    echo "Banner: $name"
    echo
    local n
    for ((n = 1; n <= count; n++)); do
      local line="$filler $n"
      local hit
      for hit in "$@"; do
        [ "${hit%%=*}" == "$n" ] && line=${hit#*=}
      done
      echo "$line"
    done
  } | e2e_manuscript "$name.txt"
  e2e_bind "$name.txt" "$name"
}

make_book russian "Строка номер" 80 "30=Он сказал: Привет, мир!" "55=И снова ПРИВЕТ всем"
make_book greek "Γραμμή" 80 "40=Η σοφία των αρχαίων"
make_book japanese "これは行です" 80 "35=東京の天気は晴れです。" "60=明日も東京へ行きます。"

# The row holding the hit in black (30) on cyan (46), around exactly `hit`.
black_on_cyan=$'(\e\\[30m\e\\[46m|\e\\[46m\e\\[30m|\e\\[(30;46|46;30)m)'
expect_highlight() {
  local row=$1 hit=$2
  e2e_styled_row "$row" | grep -qE "${black_on_cyan}${hit}"$'\e\\[' ||
    e2e_fail "the hit is not \"$hit\" in black on cyan: $(e2e_styled_row "$row" | cat -v)"
}

# F, `text` typed in UTF-8, Enter, Global.
find_text() {
  e2e_keys f
  e2e_wait_for "Text to find:"
  e2e_type "$1"
  e2e_wait_for "Text to find: $1"
  e2e_keys Enter
  e2e_wait_for "<G>lobal or <L>ocal search? G"
  e2e_keys g
}

# T, the screen, to `file`; waits for the file to hold `expected`'s bytes.
send_screen() {
  e2e_keys t
  e2e_wait_for "(or Esc)"
  e2e_keys c
  e2e_wait_for "Filename to send to:"
  e2e_type "$1"
  e2e_keys Enter
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until cmp -s "$1" "$2"; do
    [ $SECONDS -ge $deadline ] && { diff "$2" "$1" >&2; e2e_fail "$1 differs"; }
    sleep 0.05
  done
  e2e_wait_match "^ L: "
}

# Lines a..b of book `name` as T writes them.
lines_of() {
  printf '\n\n'
  sed -n "$(($2 + 2)),$(($3 + 2))p" "$E2E_TMP/$1.txt"
}

cd "$E2E_TMP" || exit 1
e2e_start_shell

e2e_launch "./russian"
e2e_wait_row 2 "Строка номер 1"
find_text "привет"
e2e_wait_row 12 "Он сказал: Привет, мир!"
expect_highlight 12 "Привет"
e2e_keys Enter
e2e_wait_row 12 "И снова ПРИВЕТ всем"
expect_highlight 12 "ПРИВЕТ"
lines_of russian 45 67 >expected.txt
send_screen russian.sent expected.txt
e2e_keys q
e2e_expect_exit 0

e2e_launch "./greek"
e2e_wait_row 2 "Γραμμή 1"
find_text "ΣΟΦΊΑ"
e2e_wait_row 12 "Η σοφία των αρχαίων"
expect_highlight 12 "σοφία"
e2e_keys q
e2e_expect_exit 0

e2e_launch "./japanese"
e2e_wait_row 2 "これは行です 1"
find_text "東京"
e2e_wait_row 12 "東京の天気は晴れです。"
expect_highlight 12 "東京"
e2e_keys r
e2e_wait_row 12 "明日も東京へ行きます。"
expect_highlight 12 "東京"
lines_of japanese 50 72 >expected.txt
send_screen japanese.sent expected.txt
e2e_keys q
e2e_expect_exit 0
echo "script books: ok"
