# Every message of the reader and the binder that names a string from
# outside (a file name, TERM, an option, what a manuscript holds) shows its
# control characters as "?": none of them reaches the terminal to act on it.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

cd "$E2E_TMP" || exit 1
# A name that would set the window's title and turn the text red.
export evil=$'bk\e]2;PWNED\a\e[31mRED' QUIRE QUIRE_BIND
shown='bk?]2;PWNED??[31mRED'

# A reader with bytes after its image and no trailer: a book cut short.
cp "$QUIRE" "$evil"
printf 'junk' >>"$evil"
# A manuscript whose front matter names a setting with a control in it.
printf -- '---\nbann\033er: x\n---\n# Title\n\nText.\n' >setting.md
# A terminal type that terminfo knows, but without cursor addressing.
mkdir -p terminfo/d
cp "$(find /usr/share/terminfo /lib/terminfo -name dumb | head -1)" "terminfo/d/dumb$evil"

# Each case: a command for bash (with $evil), then what its message shows.
cases=(
  './"$evil"'
  "damaged book: the book appended to $E2E_TMP/$shown has no trailer"
  # Only a terminal takes TERM: script gives the reader one.
  'TERMINFO=$PWD/terminfo TERM="dumb$evil" script -qec "$QUIRE" /dev/null'
  "cannot use the terminal type \"dumb$shown\""
  '"$QUIRE_BIND" --x"$evil"'
  "unknown option --x$shown"
  '"$QUIRE_BIND" setting.md -o ./missing"$evil"/book'
  "cannot write ./missing$shown/book"
  '"$QUIRE_BIND" setting.md -o book'
  "\"bann?er\" is not a setting of the book"
  '"$QUIRE_BIND" "$evil.txt" -o book'
  "$shown.txt"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  expected=${cases[i + 1]}
  # What a terminal would show: both outputs (script's carries the pty's).
  bash -c "${cases[i]}" </dev/null >err.txt 2>&1
  grep -qF -- "$expected" err.txt ||
    { cat -v err.txt >&2; e2e_fail "case $((i / 2 + 1)): no \"$expected\""; }
  # Line ends aside (the pty's are CR LF).
  if LC_ALL=C grep -q $'[\x01-\x09\x0b\x0c\x0e-\x1f\x7f]' err.txt; then
    cat -v err.txt >&2
    e2e_fail "case $((i / 2 + 1)): a control character reached standard error"
  fi
done
echo "messages: ok"
