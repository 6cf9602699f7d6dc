# The binder under a memory limit: a manuscript that needs more memory than
# it may take is a message and exit code 1, never an abort and never a book
# made of what was read before memory ran out; one that fits the same limit
# binds, in each format, however much markup its tree would hold.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

# The sanitizers reserve more address space than any such limit allows.
if grep -q '^QUIRE_SANITIZE:BOOL=ON' "$E2E_BUILD/CMakeCache.txt" 2>/dev/null; then
  echo "bind memory: not under the sanitizers"
  exit 77
fi

cd "$E2E_TMP" || exit 1
# 4 MB of emphasis costs md4c about 40 MB, past the limit; a short book
# costs far less.
python3 -c 'import sys; sys.stdout.write("*a* " * 1000000)' >dense.md
printf '# A book\n\nShort enough for any limit.\n' >short.md
# 3 MB of elements with little text: libxml2's whole tree of it is about
# 80 MB, the page walked as it is parsed a few; an EPUB of 100 such
# chapters likewise, whole trees of every chapter or one at a time. A
# table is laid out whole: 12 MB of one needs more than 100 MB.
python3 - <<'EOF'
import zipfile
empty = '<div><span class="a"></span><span class="b"></span></div>\n'
with open("sparse.html", "w") as f:
    f.write("<html><body>" + empty * (3000000 // len(empty)) +
            "<p>The end.</p></body></html>\n")
with open("table.html", "w") as f:
    f.write("<table>" + "<tr><td>a</td><td>b</td></tr>\n" * 400000 +
            "</table>\n")
book = zipfile.ZipFile("sparse.epub", "w", zipfile.ZIP_DEFLATED)
book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
book.writestr("META-INF/container.xml",
              '<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:'
              'names:tc:opendocument:xmlns:container"><rootfiles><rootfile '
              'full-path="content.opf" media-type="application/oebps-package'
              '+xml"/></rootfiles></container>')
items = "".join('<item id="c%d" href="c%d.xhtml" media-type="application/'
                'xhtml+xml"/>' % (i, i) for i in range(100))
spine = "".join('<itemref idref="c%d"/>' % i for i in range(100))
book.writestr("content.opf",
              '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/'
              'opf" version="3.0"><metadata xmlns:dc="http://purl.org/dc/'
              'elements/1.1/"><dc:title>Chapters</dc:title></metadata>'
              '<manifest>%s</manifest><spine>%s</spine></package>' %
              (items, spine))
for i in range(100):
    book.writestr("c%d.xhtml" % i,
                  '<?xml version="1.0" encoding="utf-8"?><html xmlns="http://'
                  'www.w3.org/1999/xhtml"><head><title>c</title></head><body>'
                  '<h1>Chapter %d</h1>%s<p>Text of chapter %d.</p></body>'
                  '</html>' % (i, empty * (30000 // len(empty)), i))
book.close()
EOF
limit_kb=70000

# Each case: its manuscript, and whether it binds or runs out.
while read -r manuscript outcome; do
  book="${manuscript%.*}.book"
  rm -f "$book"
  (ulimit -v "$limit_kb" && exec "$QUIRE_BIND" "$manuscript" -o "$book" --viewer "$QUIRE" </dev/null) \
    >out.txt 2>&1
  status=$?
  case $outcome in
    runs-out)
      [ "$status" == 1 ] || { cat out.txt >&2; e2e_fail "$manuscript: exit code $status, not 1, out of memory"; }
      grep -q '^quire-bind: out of memory' out.txt ||
        { cat out.txt >&2; e2e_fail "$manuscript: no message that memory ran out"; }
      [ ! -e "$book" ] || e2e_fail "$manuscript: a book was written when memory ran out"
      ;;
    binds)
      [ "$status" == 0 ] || { cat out.txt >&2; e2e_fail "$manuscript did not bind under the limit"; }
      "$QUIRE_BIND" --info "$book" | grep -q '^lines: ' ||
        e2e_fail "$manuscript: the book it made cannot be read"
      ;;
  esac
done <<'EOF'
dense.md runs-out
short.md binds
sparse.html binds
sparse.epub binds
table.html runs-out
EOF
echo "bind memory: ok"
