#!/bin/bash
# The same manual pages in English, French, German, Russian and Japanese,
# as man shows them, for store_ratio_bench: real translated texts that
# every Debian machine with man-db carries.
#   bash store_ratio.sh OUT_DIR BENCH_PROGRAM
set -u
out=$1
program=$2
mkdir -p "$out"
if ! command -v man >/dev/null 2>&1; then
  echo "store ratio: skipped, man (man-db) is not installed"
  exit 0
fi
pages="man1/man.1.gz man1/vim.1.gz man1/apropos.1.gz man8/mandb.8.gz man1/whatis.1.gz"
texts=()
for lang in en fr de ru ja; do
  dir=/usr/share/man/$lang
  [ "$lang" = en ] && dir=/usr/share/man
  : >"$out/$lang.txt"
  for page in $pages; do
    [ -f "$dir/$page" ] || continue
    MANWIDTH=80 LANG=C.UTF-8 man --nj --nh -E UTF-8 -l "$dir/$page" 2>/dev/null |
      col -bx >>"$out/$lang.txt"
  done
  texts+=("$lang=$out/$lang.txt")
done
"$program" "${texts[@]}"
