# The binder's command line end to end: help and version, usage errors,
# binding and rebinding a book, refusals that leave the old book alone,
# --info and an --unbind round trip.
#   bash cli_test.sh BUILD_DIR

source "$(dirname "${BASH_SOURCE[0]}")/../../tests/check_lib.sh" "$1" quire-bind-cli
BIND="$BUILD/quire-bind"
VIEWER="$BUILD/quire"
HOST=$(uname -m)  # The processor of the reader of this build.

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
  "--for needs a value|book.txt -o a --for"
  "--for needs a value|book.txt -o a --for="
  "--for goes with -o, not --payload or --viewer|book.txt -o a --for $HOST --viewer $VIEWER"
  "--for goes with -o, not --payload or --viewer|book.txt --payload a --for $HOST"
  "--unbind takes only -o|--unbind a --for $HOST"
  "--html writes a page: give -o PAGE|--html book.txt"
  "--html writes a page: give -o PAGE|--html book.txt --payload p"
  "--html writes a page: give -o PAGE|--html book.txt -o p --for $HOST"
  # Before the manuscript is read: there is none here.
  "no such processor for --for: i386 (x86_64 or amd64|missing.txt -o a --for i386"
  "no such processor for --for: ../readers/$HOST|missing.txt -o a --for ../readers/$HOST"
  "no such processor for --for: $HOST/|missing.txt -o a --for $HOST/"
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

# The web edition: the page reader with the book's payload and trailer, and
# the help file, packed and in base64 in the elements the reader holds
# empty; the same page from the manuscript and from the book bound from it.
element() {
  printf '<script type="application/octet-stream" id="%s"></script>' "$1"
}
printf '<p>%s</p><p>%s</p>' "$(element quire-book)" "$(element quire-help)" \
  >reader.html
printf 'Help text\n' >help.doc
# A terminal book carries the help it is given, as a block of its own: the
# book then ends in the directory of its volumes and blocks. A book given
# none is as it always was.
expect 0 "" "$BIND" book.txt -o helpbook --viewer "$VIEWER" --help-file help.doc
[ "$(tail -c 16 helpbook | head -c 8)" = QUIREVOL ] || fail "no book of volumes"
grep -q 'Help text' helpbook || fail "the book does not carry its help"
expect 0 "" "$BIND" book.txt -o plainbook --viewer "$VIEWER"
cmp -s mybook plainbook || fail "a book without help changed"
expect 1 "cannot read missing.doc" "$BIND" book.txt -o nohelp --viewer "$VIEWER" \
  --help-file missing.doc
[ ! -e nohelp ] || fail "a book was written without its help"
expect 0 "" "$BIND" --html -o page.html book.txt --viewer reader.html
expect 0 "" "$BIND" --html -o bookpage.html mybook --viewer reader.html \
  --help-file help.doc
tail -c 102384 mybook >payload
# Each element unpacked, as the page reads it: "id length" and the bytes.
unpacked() {
  /usr/bin/python3 -c '
import base64, re, sys, zlib
page = open(sys.argv[1]).read()
rest = page
for found in re.finditer(r"<script type=\"application/octet-stream\" id=\"([a-z-]+)\"( data-packing=\"deflate\" data-length=\"([0-9]+)\")?>([^<]*)</script>", page):
    data = zlib.decompress(base64.b64decode(found.group(4))) if found.group(2) else b""
    if found.group(3) and int(found.group(3)) != len(data):
        sys.exit("%s: the length is not the bytes unpacked" % found.group(1))
    open(found.group(1) + ".unpacked", "wb").write(data)
    rest = rest.replace(found.group(0), "@")
print(rest)' "$1"
}
[ "$(unpacked page.html)" = "<p>@</p><p>@</p>" ] ||
  fail "the page is not the reader with the book: $(unpacked page.html)"
cmp -s quire-book.unpacked payload || fail "the page's book is not the payload"
[ ! -s quire-help.unpacked ] || fail "a page without help carries some"
[ "$(unpacked bookpage.html)" = "<p>@</p><p>@</p>" ] ||
  fail "the page of the book is not the reader with the book"
cmp -s quire-book.unpacked payload || fail "the page of the book differs"
cmp -s quire-help.unpacked help.doc || fail "the page's help is not help.doc"
printf 'not a reader' >notreader.html
expect 1 "not a Quire page reader" "$BIND" --html -o p.html mybook \
  --viewer notreader.html
expect 1 "cannot read the page reader missing.html" "$BIND" --html -o p.html \
  mybook --viewer missing.html

# A book is the reader and the payload, nothing more; the reader that gets
# copied carries no debug information, only the link to it (the sanitizer
# build keeps its debug information and has no link).
reader_size=$(stat -c %s "$VIEWER")
book_size=$(stat -c %s mybook)
[ "$book_size" -le $((reader_size + 102384 + 4096)) ] ||
  fail "a book of $book_size bytes from a reader of $reader_size"
if readelf -S "$VIEWER" | grep -q '\.gnu_debuglink'; then
  readelf -S mybook | grep -q '\.debug_' && fail "the book carries debug information"
  # The bound holds for the optimised static reader a book comes from.
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
  if [ "$build_type" != Debug ] && ! readelf -l "$VIEWER" | grep -q INTERP; then
    # The bound leaves room for what every reader carries, such as the
    # glyphs of books beyond code page 437 and the reading of books of
    # volumes, not for a second copy of anything.
    [ "$reader_size" -le 1450000 ] ||
      fail "a static reader of $reader_size bytes, more than 1,450,000"
  fi
fi

# --for binds onto the reader of the readers folder, by any name of its
# processor; a processor without one there is refused with the list of
# those there are, before the manuscript is read or warns.
expect 0 "" "$BIND" book.txt -o forbook --for $HOST
cmp -s mybook forbook || fail "--for $HOST bound another book than --viewer"
mkdir -p beside/readers/aarch64 beside/readers/x86_64 alone
cp "$BIND" beside/
cp "$VIEWER" beside/readers/aarch64/quire
cp "$VIEWER" beside/readers/x86_64/quire
for arch in arm64 aarch64 amd64; do
  expect 0 "" beside/quire-bind book.txt -o forbook --for $arch
  cmp -s mybook forbook || fail "--for $arch bound another book than --viewer"
done
printf 'Banner: A banner far longer than thirty characters\n\nText\n' >warns.txt
for arch in riscv64 armv7l; do
  out=$(beside/quire-bind warns.txt -o nobook --for $arch 2>&1)
  [ $? -eq 1 ] || fail "--for $arch without its reader: $out"
  [ "$out" = "quire-bind: no reader for ${arch/armv7l/armhf} (there are readers for aarch64, x86_64 in $PWD/beside/readers)" ] ||
    fail "--for $arch without its reader: $out"
done
expect 1 "no reader for riscv64 (there are readers for aarch64, x86_64" \
  beside/quire-bind missing.txt -o nobook --for riscv64
cp "$BIND" alone/
expect 1 "no reader for $HOST: no readers folder beside quire-bind" \
  alone/quire-bind book.txt -o nobook --for $HOST
[ ! -e nobook ] || fail "a refused --for wrote a book"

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

# Markdown by its name or by --markdown, warnings and --werror as for a
# manuscript, and --unbind giving a manuscript that binds to the same book.
cat >notes.md <<'EOF'
# Notes

Some *text* and a [link](https://example.com).

## First

<!-- left out -->

```
code
```
EOF
expect 0 "notes.md:7:1: warning: HTML comment left out (1 time)" \
  "$BIND" notes.md --payload md.payload
expect 1 "the warnings are errors (--werror)" \
  "$BIND" notes.md --payload md.payload --werror
cp notes.md notes.text
expect 0 "" "$BIND" notes.text --markdown --payload md2.payload
cmp -s md.payload md2.payload || fail "--markdown read another book"
expect 0 "" "$BIND" --unbind md.payload -o notes.txt
expect 0 "" "$BIND" notes.txt --payload md3.payload
cmp -s md.payload md3.payload ||
  fail "the manuscript unbound from Markdown binds to another book"
expect 0 "sections: 1" "$BIND" --info md.payload

expect 1 "book.txt is not a Quire book" "$BIND" --info book.txt
expect 0 "" "$BIND" --unbind mybook -o unbound.txt
expect 0 "" "$BIND" book.txt --payload first.payload
expect 0 "" "$BIND" unbound.txt --payload second.payload
cmp -s first.payload second.payload ||
  fail "the unbound manuscript binds to another book"

# --- A book in each form it travels in (bound, a .quire file, a web page)
# is read as the same book wherever the binder takes a BOOK; -o NAME.quire
# writes the payload alone.
expect 0 "" "$BIND" book.txt -o story.quire
cmp -s story.quire first.payload || fail "-o story.quire is not the payload"
printf '<!DOCTYPE html>\n<script type="application/octet-stream" id="quire-book">%s</script>\n' \
  "$(base64 -w0 story.quire)" >story.html
# And the page as the binder writes it, its book packed.
printf '<!DOCTYPE html>\n<p>%s</p><p>%s</p>\n' "$(element quire-book)" \
  "$(element quire-help)" >htmlreader.html
expect 0 "" "$BIND" --html -o packed.html book.txt --viewer htmlreader.html
"$BIND" --unbind mybook -o want.txt 2>/dev/null || fail "no manuscript of mybook"
for form in mybook story.quire story.html packed.html; do
  out=${form/./-}
  expect 0 "sections: 2" "$BIND" --info "$form"
  expect 0 "" "$BIND" --unbind "$form" -o "unbound-$out.txt"
  cmp -s want.txt "unbound-$out.txt" || fail "--unbind $form gave another manuscript"
  expect 0 "" "$BIND" "$form" -o "rebound-$out" --viewer "$VIEWER"
  cmp -s mybook "rebound-$out" || fail "$form bound onto the reader is another book"
  expect 0 "" "$BIND" "$form" -o "for-$out" --for "$HOST"
  cmp -s mybook "for-$out" || fail "$form --for $HOST is another book"
  expect 0 "" "$BIND" "$form" -o "alone-$out.quire"
  cmp -s story.quire "alone-$out.quire" || fail "$form as a .quire is another payload"
  expect 0 "" "$BIND" --html -o "page-$out.html" "$form" --viewer htmlreader.html
  cmp -s packed.html "page-$out.html" || fail "the page of $form differs"
done
# A damaged book is refused as one, never read as a manuscript.
head -c 60000 story.html >cut.html
tail -c +2 story.quire >cut.quire
expect 1 "cut.html is a damaged web edition" "$BIND" cut.html -o out.quire
expect 1 "cut.quire is a damaged book" "$BIND" cut.quire -o out
expect 1 "cut.quire is a damaged book" "$BIND" --info cut.quire
[ ! -e out.quire ] && [ ! -e out ] || fail "a damaged book was bound"
expect 2 "a .quire file holds the book alone" "$BIND" book.txt -o x.quire --for "$HOST"

# --- Outputs that would destroy an input, or are not files of the binder's
# own: refused before anything is written, the inputs as they were.
printf 'plain\n' >copy.txt
cp copy.txt copy.saved
cp mybook mybook.saved
cp "$VIEWER" reader
cp reader reader.saved
ln -s copy.txt link.txt
ln copy.txt hard.txt
mkfifo fifo
printf 'art\n' >art.ans
printf 'before\n@ansi art.ans\n' >withart.txt
cp art.ans art.saved
refusals=(
  "the output copy.txt is copy.txt, which this run reads|copy.txt -o copy.txt"
  "the output link.txt is copy.txt, which this run reads|copy.txt -o link.txt"
  "the output copy.txt is link.txt, which this run reads|link.txt -o copy.txt"
  "the output hard.txt is copy.txt, which this run reads|copy.txt -o hard.txt"
  "the output copy.txt is copy.txt|copy.txt --payload copy.txt"
  "the output art.ans is ./art.ans, which this run reads|withart.txt -o art.ans"
  "the output mybook is mybook, which this run reads|--unbind mybook -o mybook"
  "fifo is not a regular file|copy.txt -o fifo"
  "fifo is not a regular file|copy.txt --payload fifo"
  ". is not a regular file|copy.txt -o ."
  "copy.txt: it is not a Quire reader|copy.txt -o nb --viewer copy.txt"
  "cannot read the reader fifo: not a regular file|copy.txt -o nb --viewer fifo"
  "the output reader is reader, which this run reads|copy.txt -o reader --viewer reader"
  "it is not a Quire reader|copy.txt -o nb --viewer $BIND"
)
if [ "$(id -u)" -eq 0 ]; then
  # A device node of the test's own, never a system device.
  mknod nulldev c 1 3
  refusals+=("nulldev is not a regular file|copy.txt -o nulldev")
fi
for entry in "${refusals[@]}"; do
  # shellcheck disable=SC2086  # The arguments are split on purpose.
  expect 1 "${entry%%|*}" "$BIND" ${entry#*|}
done
expect 1 "the output (standard output) is copy.txt, which this run reads" \
  bash -c "'$BIND' copy.txt --payload - >>copy.txt"
cmp -s copy.txt copy.saved || fail "an input was overwritten"
cmp -s reader reader.saved || fail "a reader without a book was replaced"
cmp -s mybook mybook.saved || fail "the unbound book was overwritten"
cmp -s art.ans art.saved || fail "the art file was overwritten"
[ -L link.txt ] && [ -p fifo ] || fail "a link or the FIFO was replaced"
[ ! -e nulldev ] || [ -c nulldev ] || fail "the device node was replaced"
[ ! -e nb ] || fail "a book was written from a viewer that is no reader"

# A symbolic link as the output: the file it names gets the book, written
# beside it; the link stays.
expect 0 "" "$BIND" book.txt -o mybook --viewer "$VIEWER"
ln -s mybook booklink
printf 'New\n' >new.txt
expect 0 "" "$BIND" new.txt -o booklink --viewer "$VIEWER"
[ -L booklink ] || fail "the link was replaced by a file"
expect 0 "lines: 1" "$BIND" --info mybook
# Standard output is "-".
"$BIND" new.txt -o - --viewer "$VIEWER" >fromstdout 2>/dev/null ||
  fail "-o - failed"
cmp -s fromstdout mybook || fail "-o - wrote another book"
"$BIND" new.txt --payload - >payload.out 2>/dev/null || fail "--payload - failed"
[ "$(stat -c %s payload.out)" -eq 102384 ] || fail "--payload - is no payload"

# A reader that carries two stacked books (an older binder's): both go.
cat mybook first.payload >stacked
expect 0 "" "$BIND" new.txt -o fromstacked --viewer stacked
cmp -s fromstacked mybook || fail "a stacked book was kept"

# A book is bound again in place.
expect 0 "" "$BIND" book.txt -o mybook --viewer mybook
expect 0 "sections: 2" "$BIND" --info mybook

# --- Inputs: art that is no regular file, a raw NUL, a manuscript too large.
refused_inputs=(
  "fifoart.txt:1:7: cannot read ./fifo: not a regular file|@ansi fifo"
  "nul.txt:1:3: a NUL byte; write \\x00|ab\0c"
)
for entry in "${refused_inputs[@]}"; do
  name=${entry%%:*}
  printf "${entry#*|}\n" >"$name"
  expect 1 "${entry%%|*}" "$BIND" "$name" -o out --viewer "$VIEWER"
done
printf '@ansi fifo\n' >fifoart.txt
expect 1 "cannot read ./fifo: not a regular file" "$BIND" fifoart.txt -o out
if [ "$(id -u)" -eq 0 ]; then
  mknod zerodev c 1 5
  printf '@ansi zerodev\n' >zeroart.txt
  expect 1 "cannot read ./zerodev: not a regular file" "$BIND" zeroart.txt -o out
fi
truncate -s 300M huge.txt
expect 1 "cannot read huge.txt: larger than 268,435,456 bytes" \
  "$BIND" huge.txt -o out

# --- Every error of a run at once.
{
  for t in a b c; do printf 'Title: %s\n' "$(printf "$t%.0s" $(seq 45))"; done
  printf '\n\xee\x80\x80 and \xee\x80\x80\n'
} >errors.txt
out=$("$BIND" errors.txt -o out 2>&1)
[ "$(grep -c 'shorten it to 40' <<<"$out")" -eq 3 ] ||
  fail "not every over-long title was reported: $out"
grep -q $'errors.txt:5:1: character "\uE000" U+E000 is not one a terminal shows (2 times)' \
  <<<"$out" || fail "the unknown character was not reported once: $out"

# --- Warnings: on standard error, exit 0; --werror makes them errors.
warnings=(
  "w1.txt:1:3: warning: bold is switched on here and not off again|a **b"
  "w2.txt:1:3: warning: the italic that starts here has nothing in it|a // // b"
)
for entry in "${warnings[@]}"; do
  name=${entry%%:*}
  printf '%s\n' "${entry#*|}" >"$name"
  expect 0 "${entry%%|*}" "$BIND" "$name" -o out --viewer "$VIEWER"
  expect 1 "the warnings are errors (--werror)" \
    "$BIND" "$name" -o out --werror --viewer "$VIEWER"
done

# --- Typographic characters: replaced and reported once for each kind;
# --strict refuses them. Runs of markers stay text.
printf '\xe2\x80\x9cQuoted\xe2\x80\x9d \xe2\x80\x94 \xe2\x80\x9cagain\xe2\x80\x9d\xe2\x80\xa6\n%s\nThe Code is ______.\n' \
  "$(printf '*%.0s' $(seq 72))" >typo.txt
out=$("$BIND" typo.txt -o typo --viewer "$VIEWER" --cp437-only 2>&1) ||
  fail "typo.txt: $out"
replacements=(
  "typo.txt:1:1: U+201C left double quotation mark replaced by '\"' (2 times)"
  "typo.txt:1:8: U+201D right double quotation mark replaced by '\"' (2 times)"
  "typo.txt:1:10: U+2014 em dash replaced by \"--\" (1 time)"
  "typo.txt:1:19: U+2026 horizontal ellipsis replaced by \"...\" (1 time)"
)
for line in "${replacements[@]}"; do
  grep -qxF "quire-bind: $line" <<<"$out" || fail "no '$line' in: $out"
done
[ "$(wc -l <<<"$out")" -eq 4 ] || fail "more than one report a kind: $out"
./typo >typo.out
printf '"Quoted" -- "again"...\n%s\nThe Code is ______.\n' \
  "$(printf '*%.0s' $(seq 72))" | cmp -s - typo.out || fail "typo.txt binds to: $(cat typo.out)"
expect 1 "typo.txt:1:1: character \"“\" U+201C has no code page 437 form (2 times" \
  "$BIND" typo.txt -o typo --strict --cp437-only --viewer "$VIEWER"
# Without --cp437-only they are the book's own characters, each as written.
out=$("$BIND" typo.txt -o typo --viewer "$VIEWER" 2>&1) || fail "typo.txt: $out"
[ -z "$out" ] || fail "typo.txt reported its characters: $out"
./typo >typo.out
head -1 typo.txt | cmp -s - <(head -1 typo.out) ||
  fail "typo.txt binds to: $(cat typo.out)"

# --- Characters beyond code page 437: the book keeps them in its glyph
# table, which makes it a book of blocks (so that an older reader refuses
# it rather than showing other characters), in every form it is written
# in; --cp437-only refuses them, as every binder before did. A character
# no terminal shows is refused either way.
printf '# Mir\n\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xbc\xd0\xb8\xd1\x80! \xe6\x97\xa5\xe6\x9c\xac \xe2\x9d\xa4\xef\xb8\x8f caf\xc3\xa9\n' >glyphs.txt
expect 0 "" "$BIND" glyphs.txt -o glyphbook --viewer "$VIEWER"
[ "$(tail -c 16 glyphbook | head -c 8)" = QUIREVOL ] ||
  fail "a book of glyphs is not a book of blocks"
./glyphbook >glyphs.out
tail -1 glyphs.txt | cmp -s - glyphs.out || fail "glyphs.txt binds to: $(cat glyphs.out)"
expect 0 "" "$BIND" glyphs.txt --payload glyphs.payload
expect 0 "" "$BIND" glyphs.txt -o glyphs.quire
cmp -s glyphs.payload glyphs.quire || fail "the .quire of glyphs.txt is another book"
tail -c "$(stat -c %s glyphs.payload)" glyphbook | cmp -s - glyphs.payload ||
  fail "the bound book of glyphs.txt is not its payload"
expect 0 "" "$BIND" --html -o glyphs.html glyphs.txt --viewer htmlreader.html
unpacked glyphs.html >/dev/null
cmp -s quire-book.unpacked glyphs.payload || fail "the page of glyphs.txt is another book"
# The line's 10, and the 7 other cased forms of its Cyrillic letters that
# find folds by (п for П, Р for р, ...).
for form in glyphbook glyphs.payload glyphs.quire glyphs.html; do
  expect 0 "glyphs: 17 characters beyond code page 437 in the table" \
    "$BIND" --info "$form"
done
expect 0 "glyphs: none, every character is code page 437" "$BIND" --info mybook
expect 1 "glyphs.txt:2:1: character \"П\" U+041F has no code page 437 form" \
  "$BIND" glyphs.txt -o cp437book --cp437-only --viewer "$VIEWER"
[ ! -e cp437book ] || fail "--cp437-only wrote a book of glyphs"
# Unbound, a book of glyphs is its characters in UTF-8, and binds back to
# the same book, from a manuscript, from Markdown and from a web page.
cat >glyphs.md <<'EOF'
# Глава первая

Привет, *мир*! 日本語の本を読む。 Σοφία ❤️ 👩‍💻 Größe, œuvre.

> Цитата: 中文书籍

| Слово | 単語 |
|-------|------|
| да    | はい |
EOF
printf '<html><head><title>Страница</title></head><body><h1>Глава</h1><p>Привет, <b>мир</b>! 日本語 &mdash; &#x1F4DA; caf&eacute;</p></body></html>' >glyphs.html
for source in glyphs.txt glyphs.md glyphs.html; do
  expect 0 "" "$BIND" "$source" --payload first.payload
  expect 0 "" "$BIND" --unbind first.payload -o unbound.txt
  grep -q 'Привет, ' unbound.txt || fail "$source unbinds to: $(cat unbound.txt)"
  expect 0 "" "$BIND" unbound.txt --payload second.payload
  cmp -s first.payload second.payload ||
    fail "the manuscript unbound from $source binds to another book"
done
expect 0 "banner: Страница" "$BIND" --info first.payload
# A book of code page 437 alone is the book it always was.
printf '@picture\n{white on blue}  Menu  \n@end\n' >picture.txt
cat book.txt >>picture.txt
for source in book.txt notes.md picture.txt; do
  expect 0 "" "$BIND" "$source" --payload plain.payload
  expect 0 "" "$BIND" "$source" --payload cp437.payload --cp437-only
  cmp -s plain.payload cp437.payload || fail "$source binds to another book with glyphs"
done

# Web pages and EPUBs by their names or by --from; a page the binder wrote
# is a book, not a source.
printf '<html><head><title>Page</title></head><body><h1>Page</h1><p>Some <b>text</b>.</p></body></html>' >page.htm
cp page.htm page.data
expect 0 "" "$BIND" page.htm --payload page.pay
expect 0 "" "$BIND" page.data --from html --payload page2.pay
cmp -s page.pay page2.pay || fail "--from html read another book than .htm"
expect 1 "page.data: not an EPUB" "$BIND" page.data --from epub --payload p.pay
expect 2 "--from takes manuscript, markdown, html or epub, not pdf" \
  "$BIND" page.data --from pdf --payload p.pay
expect 2 "--markdown and --from html name two formats" \
  "$BIND" page.data --markdown --from html --payload p.pay
expect 0 "" "$BIND" --html -o written.html book.txt --viewer reader.html
expect 1 "written.html: a Quire book (a page that quire-bind --html wrote), not a source" \
  "$BIND" written.html --payload p.pay
expect 1 "reader.html: the Quire reader page, not a source" \
  "$BIND" reader.html --payload p.pay
printf 'not a zip' >bad.epub
expect 1 "bad.epub: not an EPUB: the zip archive cannot be read" \
  "$BIND" bad.epub --payload p.pay

check_done "quire-bind command line"
