# The binder under a memory limit: a manuscript that needs more memory than
# it may take is a message and exit code 1, never an abort and never a book
# made of what was read before memory ran out; one that fits the same limit
# binds.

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
limit_kb=70000

for name in dense short; do
  rm -f "$name.book"
  (ulimit -v "$limit_kb" && exec "$QUIRE_BIND" "$name.md" -o "$name.book" --viewer "$QUIRE") \
    >out.txt 2>&1
  status=$?
  case $name in
    dense)
      [ "$status" == 1 ] || { cat out.txt >&2; e2e_fail "exit code $status, not 1, out of memory"; }
      grep -q '^quire-bind: out of memory' out.txt ||
        { cat out.txt >&2; e2e_fail "no message that memory ran out"; }
      [ ! -e dense.book ] || e2e_fail "a book was written when memory ran out"
      ;;
    short)
      [ "$status" == 0 ] || { cat out.txt >&2; e2e_fail "a short book did not bind under the limit"; }
      ;;
  esac
done
echo "bind memory: ok"
