# Every byte 0-255 on screen reaches the terminal as its code page 437 glyph
# (never as a control character), and attributes come out as the display
# kind shows them: 16 colours, 8 colours, or monochrome.
#
# QUIRE_E2E_UPDATE=1 writes the golden files instead of comparing them.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

# Compares the probe's glyph screen (rows 1-21; -e for attributes) with a
# golden file.
check_screen() {
  local golden="$E2E_GOLDEN/$1" capture=("${@:2}")
  e2e_probe glyphs glyphs
  e2e_wait_row 20 "A A A A A A A A A A A A A A A A"
  tm capture-pane -p "${capture[@]}" -t "$E2E_TARGET" | sed -n 1,21p >"$E2E_TMP/screen"
  if grep -q $'[\x01-\x08\x0b-\x1a\x1c-\x1f\x7f]' "$E2E_TMP/screen"; then
    e2e_fail "a control character reached the screen"
  fi
  if [ "${QUIRE_E2E_UPDATE:-}" = 1 ]; then
    cp "$E2E_TMP/screen" "$golden"
  elif ! diff -u "$golden" "$E2E_TMP/screen"; then
    e2e_fail "screen differs from $1"
  fi
  tm send-keys -t "$E2E_TARGET" x
  e2e_wait_format '#{alternate_on}' 0
}

for term in tmux-256color xterm-256color; do
  e2e_start_terminal "$term"
  check_screen terminal_glyphs.screen
  # tmux writes the attributes it captured differently for each type.
  check_screen "terminal_colours_16.$term.styled" -e
done
e2e_start_terminal xterm
check_screen terminal_colours_8.xterm.styled -e
# Without UTF-8: the terminal's line drawing (captured as its letters) and
# ASCII look-alikes.
e2e_start_terminal tmux-256color LANG=C LC_ALL=C
check_screen terminal_glyphs_ascii.screen
e2e_start_terminal tmux-256color NO_COLOR=1
check_screen terminal_monochrome.tmux-256color.styled -e
echo "terminal glyphs: ok"
