#!/usr/bin/env bash
# Every Markdown and text file under /usr/share/doc that holds a character
# code page 437 lacks (the ones `--cp437-only` refuses for a character),
# bound with this build's binder: each binds, or is refused only for what a
# book cannot hold, and its plain output holds every character of the file
# that is not ASCII (after NFC, as the binder keeps them). Prints one line
# for each such file and the totals.
#   bash debian_docs.sh BUILD_DIR
BIND="$1/quire-bind"
QUIRE="$1/quire"
export LC_ALL=C.UTF-8
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Markdown, .txt, and the files without an extension that are text
# (README, copyright, NEWS, ...).
{
  find /usr/share/doc -type f \( -name '*.md' -o -name '*.markdown' -o -name '*.txt' \)
  find /usr/share/doc -type f ! -name '*.*' -exec file --mime-type -F $'\t' {} + |
    awk -F'\t' '$2 ~ /text\// {print $1}'
} | sort -u >"$scratch/files"

# The characters of `file` beyond ASCII, after NFC, one a line, that are
# missing from `shown`.
missing_characters() {
  python3 - "$1" "$2" <<'EOF'
import sys, unicodedata
source = unicodedata.normalize("NFC", open(sys.argv[1], encoding="utf-8", errors="replace").read())
shown = open(sys.argv[2], encoding="utf-8", errors="replace").read()
have = set(shown)
# Stand-ins the binder makes even for a glyph book: controls and spaces.
lost = sorted({c for c in source if ord(c) > 127 and c not in have and
               unicodedata.category(c) not in ("Cc", "Cf", "Zs", "Zl", "Zp", "Co", "Cn")})
print(" ".join("U+%04X" % ord(c) for c in lost))
EOF
}

total=0 charactered=0 bound=0 refused=0 lost=0
status=0
while IFS= read -r file; do
  total=$((total + 1))
  case "$file" in
    *.md | *.markdown) from=markdown ;;
    *) from=manuscript ;;
  esac
  old=$("$BIND" "$file" --from "$from" --cp437-only --payload "$scratch/old" 2>&1 >/dev/null)
  printf '%s\n' "$old" | grep -q 'has no code page 437 form' || continue
  charactered=$((charactered + 1))
  out=$("$BIND" "$file" --from "$from" -o "$scratch/book" --viewer "$QUIRE" 2>&1 >/dev/null)
  if [ $? -ne 0 ]; then
    refused=$((refused + 1))
    why=$(printf '%s\n' "$out" | grep -v -e 'warning:' -e 'replaced by' -e 'removed (' | head -1)
    printf 'refused  %s: %s\n' "$file" "${why#quire-bind: }"
    printf '%s\n' "$why" | grep -q -e 'has no code page 437 form' -e 'not one a terminal shows' && status=1
    continue
  fi
  bound=$((bound + 1))
  "$scratch/book" >"$scratch/plain" 2>/dev/null
  missing=$(missing_characters "$file" "$scratch/plain")
  if [ -n "$missing" ]; then
    lost=$((lost + 1))
    status=1
    printf 'bound    %s, but its plain output lacks %s\n' "$file" "$missing"
  else
    printf 'bound    %s\n' "$file"
  fi
done <"$scratch/files"
printf '%d files; %d with characters beyond code page 437: %d bound (%d of them losing a character), %d refused\n' \
  "$total" "$charactered" "$bound" "$lost" "$refused"
exit $status
