# Real documents that a binder of code page 437 alone refused for a
# character (Debian's Node.js and Acorn documentation, in debian_docs/):
# each binds, its plain output holds every character of the file beyond
# ASCII, and the line that holds the character first refused shows on the
# screen as the plain output has it.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"
export LC_ALL=C.UTF-8
DOCS="$E2E_DIR/debian_docs"

# File, and the character that the code page 437 binder refused first.
check_document() {
  local name=$1 character=$2 source="$DOCS/$1.md"
  "$QUIRE_BIND" "$source" --cp437-only --payload "$E2E_TMP/old" 2>&1 |
    grep -qF "character \"$character\"" ||
    e2e_fail "$name: --cp437-only does not refuse \"$character\""
  "$QUIRE_BIND" "$source" -o "$E2E_TMP/$name" --viewer "$QUIRE" >"$E2E_TMP/bind.log" 2>&1 ||
    { cat "$E2E_TMP/bind.log" >&2; e2e_fail "$name does not bind"; }
  "$E2E_TMP/$name" >"$E2E_TMP/$name.plain" || e2e_fail "$name: no plain output"
  local c
  while IFS= read -r c; do
    grep -qF -- "$c" "$E2E_TMP/$name.plain" || e2e_fail "$name: the plain output lacks \"$c\""
  done < <(grep -o -P '[^\x00-\x7F]' "$source" | sort -u)

  # The first line that holds the character, brought to the screen one
  # line at a time from the top of the first page.
  local found number text
  found=$(grep -n -m 1 -F -- "$character" "$E2E_TMP/$name.plain")
  number=${found%%:*}
  text=${found#*:}
  e2e_launch "./$name"
  e2e_wait_match '^ L: |Select with arrow keys'
  if e2e_screen | grep -q 'Select with arrow keys'; then
    e2e_keys c
    e2e_wait_match '^ L: '
  fi
  [ "$number" -gt 1 ] && e2e_keys $(printf 'Down %.0s' $(seq $((number - 1))))
  e2e_wait_for "$character"
  e2e_screen | grep -qxF -- "$text" || e2e_fail "$name: no row shows: $text"
  e2e_keys q
  e2e_expect_exit 0
}

cd "$E2E_TMP" || exit 1
e2e_start_shell
check_document nodejs-punycode "例"
check_document nodejs-querystring "中"
check_document acorn-loose-README "✖"
echo "debian docs: ok"
