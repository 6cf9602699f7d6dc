# The key mapping through the real terminal layer: the sequences
# xterm-compatible terminals and tmux send, and the PC codes the reader gets
# for them.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

# name | how to send (tmux key name, or hex bytes after "hex:") | ascii scan
# (and for a character beyond ASCII its code point: the keyboard module
# makes the code page's letters of them)
KEYS='
F1|F1|0 59
F10|F10|0 68
F11|F11|0 133
F12|F12|0 134
ShiftF1|S-F1|0 84
ShiftF12|S-F12|0 136
CtrlF1|C-F1|0 94
CtrlF12|C-F12|0 138
AltF1|M-F1|0 104
AltF12|M-F12|0 140
Home|Home|0 71
Up|Up|0 72
PgUp|PPage|0 73
Left|Left|0 75
Right|Right|0 77
End|End|0 79
Down|Down|0 80
PgDn|NPage|0 81
Ins|IC|0 82
Del|DC|0 83
CtrlLeft|C-Left|0 115
CtrlRight|C-Right|0 116
CtrlEnd|C-End|0 117
CtrlHome|C-Home|0 119
CtrlPgUp|C-PPage|0 132
CtrlPgDn|C-NPage|0 118
ShiftTab|BTab|0 15
AltQ|M-q|0 16
AltA|M-a|0 30
AltM|M-m|0 50
Alt1|M-1|0 120
Alt0|M-0|0 129
CtrlA|C-a|1 0
CtrlC|C-c|3 0
CtrlS|C-s|19 0
CtrlQ|C-q|17 0
CtrlBackslash|hex:1c|28 0
Enter|Enter|13 0
Tab|Tab|9 0
Backspace|BSpace|8 0
CtrlH|hex:08|8 0
LoneEsc|Escape|27 0
XtermF1|hex:1b 4f 50|0 59
XtermF5|hex:1b 5b 31 35 7e|0 63
XtermShiftF5|hex:1b 5b 31 35 3b 32 7e|0 88
XtermCtrlUp|hex:1b 5b 31 3b 35 41|0 141
XtermAppUp|hex:1b 4f 41|0 72
XtermAltF4|hex:1b 5b 31 3b 33 53|0 107
Utf8Letter|hex:c3 a9|0 252 233
Utf8Cyrillic|hex:d0 bf|0 252 1087
Utf8Ideograph|hex:e4 b8 ad|0 252 20013
Utf8Emoji|hex:f0 9f 98 80|0 252 128512
Letter|x|120 0
'

check_keys() {
  e2e_probe keys "keys: rows 25"
  local count=0 name how expected
  while IFS='|' read -r name how expected; do
    [ -z "$name" ] && continue
    count=$((count + 1))
    if [[ $how == hex:* ]]; then
      # shellcheck disable=SC2086
      tm send-keys -t "$E2E_TARGET" -H ${how#hex:}
    else
      tm send-keys -t "$E2E_TARGET" "$how"
    fi
    e2e_wait_row 2 "key $count: $expected" || e2e_fail "$name"
  done <<<"$KEYS"
  tm send-keys -t "$E2E_TARGET" q
  e2e_wait_row 1 "\$ $PROBE keys"
}

for term in tmux-256color xterm-256color; do
  e2e_start_terminal "$term"
  check_keys
done
echo "terminal keys: ok"
