#!/usr/bin/env bash
# Every EPUB of Debian's live-manual-epub and ubuntu-packaging-guide-epub,
# bound with this build's binder: each binds, or is refused only for what a
# book cannot hold yet (its length, characters without a code page 437
# form), never for being malformed. Prints the time and the outcome of each.
#   bash debian_epubs.sh BUILD_DIR
BIND="$1/quire-bind"
status=0
found=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for epub in /usr/share/doc/live-manual/epub/*.epub \
  /usr/share/doc/ubuntu-packaging-guide-epub/*.epub; do
  [ -f "$epub" ] || continue
  found=$((found + 1))
  start=$(date +%s.%N)
  out=$("$BIND" "$epub" --payload "$scratch/book" 2>&1)
  code=$?
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  if [ "$code" -eq 0 ]; then
    outcome="bound"
  else
    other=$(printf '%s\n' "$out" | grep -v -e 'has no code page 437 form' \
      -e 'the text needs' -e 'the book has .* lines' -e 'stopped after 50 errors' \
      -e 'section .* starts here' -e 'replaced by' -e 'removed (' -e 'warning:')
    outcome="refused:"
    printf '%s\n' "$out" | grep -q 'has no code page 437 form' && outcome="$outcome characters"
    printf '%s\n' "$out" | grep -q -e 'the text needs' -e 'the book has .* lines' && outcome="$outcome length"
    printf '%s\n' "$out" | grep -q 'section .* starts here' && outcome="$outcome sections"
    if [ -n "$other" ]; then
      outcome="$outcome, and for another reason: $other"
      status=1
    fi
  fi
  printf '%-60s %6.2f s  %s\n' "${epub##*/}" "$seconds" "$outcome"
done
[ "$found" -gt 0 ] || echo "no Debian EPUBs installed (live-manual-epub, ubuntu-packaging-guide-epub)"
exit $status
