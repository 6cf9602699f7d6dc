# The binder's command line end to end: help and version, usage errors,
# binding and rebinding a book, refusals that leave the old book alone,
# --info and an --unbind round trip.
#   bash cli_test.sh BUILD_DIR

set -u
BUILD=$(cd "${1:?usage: bash cli_test.sh BUILD_DIR}" && pwd)
BIND="$BUILD/quire-bind"
VIEWER="$BUILD/quire"
TMP=$(mktemp -d "${TMPDIR:-/tmp}/quire-bind-cli.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect CODE TEXT COMMAND...: the command ends with CODE and prints TEXT
# (on standard output or error).
expect() {
  local code=$1 text=$2
  shift 2
  local out
  out=$("$@" 2>&1)
  local got=$?
  [ "$got" -eq "$code" ] || fail "$* ended with $got, not $code: $out"
  case "$out" in
    *"$text"*) ;;
    *) fail "$* did not print '$text': $out" ;;
  esac
}

cd "$TMP" || exit 1
cat >book.txt <<'EOF'
Banner: CLI book
Page break: \x0C

# One
**bold** and //italic//
\x0C
# Two
{yellow on blue}coloured
-C-screen only
EOF
printf 'x%.0s' $(seq 300) >long.txt

expect 0 "Usage: quire-bind MANUSCRIPT -o BOOK" "$BIND" --help
expect 0 "quire-bind " "$BIND" --version
usage_cases=(
  "no manuscript given|"
  "unknown option --bogus|--bogus"
  "give either -o BOOK or --payload FILE|book.txt"
  "give either -o BOOK or --payload FILE|book.txt -o a --payload b"
  "--info takes no other file|--info a -o b"
  "one manuscript at a time|book.txt other.txt -o a"
  "-o needs a value|book.txt -o"
)
for entry in "${usage_cases[@]}"; do
  # shellcheck disable=SC2086  # The arguments are split on purpose.
  expect 2 "${entry%%|*}" "$BIND" ${entry#*|}
done

expect 0 "" "$BIND" book.txt -o mybook --viewer "$VIEWER"
[ -x mybook ] || fail "the book is not executable"
[ "$(tail -c 16 mybook | head -c 8)" = QUIREBK1 ] || fail "no trailer"
expect 0 "sections: 2" "$BIND" --info mybook
expect 0 "lines: 4" "$BIND" --info mybook

# A book is the reader and the payload, nothing more; the reader that gets
# copied carries no debug information, only the link to it (the sanitizer
# build keeps its debug information and has no link).
reader_size=$(stat -c %s "$VIEWER")
book_size=$(stat -c %s mybook)
[ "$book_size" -le $((reader_size + 102384 + 4096)) ] ||
  fail "a book of $book_size bytes from a reader of $reader_size"
if readelf -S "$VIEWER" | grep -q '\.gnu_debuglink'; then
  readelf -S mybook | grep -q '\.debug_' && fail "the book carries debug information"
  [ "$book_size" -lt 716800 ] || fail "a book of $book_size bytes, not under 700 KB"
fi

# A book used as the viewer has its book replaced, not a second one added.
expect 0 "" "$BIND" book.txt -o again --viewer mybook
cmp -s mybook again || fail "rebinding a book stacked a second payload"

# A refused manuscript names the place and leaves the old book as it was.
cp mybook before
expect 1 "long.txt:1:300: the line is 300 characters long" \
  "$BIND" long.txt -o mybook --viewer "$VIEWER"
expect 1 "cannot read missing.txt" "$BIND" missing.txt -o mybook
cmp -s before mybook || fail "a failed bind changed the book"
leftovers=$(ls -A | grep -c '^\.')
[ "$leftovers" -eq 0 ] || fail "a failed bind left a temporary file"

expect 1 "it holds no book" "$BIND" --info book.txt
expect 0 "" "$BIND" --unbind mybook -o unbound.txt
expect 0 "" "$BIND" book.txt --payload first.payload
expect 0 "" "$BIND" unbound.txt --payload second.payload
cmp -s first.payload second.payload ||
  fail "the unbound manuscript binds to another book"

[ "$failures" -eq 0 ] || exit 1
echo "quire-bind command line: all checks passed"
