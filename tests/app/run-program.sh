#!/usr/bin/env bash
# Runs the real program on a virtual X server with an empty configuration: opens the About
# window (F10 over the folder tree) and the settings dialog (F1 over the tree), closes them,
# opens the help window (F1 elsewhere), quits with Ctrl+Esc while it is open, and checks that
# it ended cleanly and wrote both settings sections.
set -euo pipefail
PROGRAM=$1
CONFIG=$(mktemp -d)
trap 'rm -rf "$CONFIG"' EXIT
export XDG_CONFIG_HOME=$CONFIG
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1280x800x24" bash -s "$PROGRAM" <<'SCRIPT'
set -euo pipefail
"$1" &
PID=$!
wait_window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
# A click into the folder tree activates the window and gives the tree the focus.
focus_tree() { xdotool windowfocus --sync "$1" mousemove --window "$1" 250 300 click 1; sleep 0.3; }
close_dialog() {
  local name=$1 key=$2
  local main
  main=$(wait_window '^Vantrel Paxmere$')
  focus_tree "$main"
  xdotool key --clearmodifiers "$key"
  local dialog
  dialog=$(wait_window "$name")
  # Without a window manager a click is what activates a window.
  xdotool windowfocus --sync "$dialog" mousemove --window "$dialog" 12 12 click 1
  xdotool key --clearmodifiers Escape
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "the window '$name' did not close" >&2
  return 1
}
close_dialog '^About$' F10
close_dialog '^Settings$' F1
main=$(wait_window '^Vantrel Paxmere$')
# F1 outside the tree opens the help window, which covers the left of the main window; Exit
# with it open still ends the program.
xdotool windowfocus --sync "$main" mousemove --window "$main" 850 140 click 1
sleep 0.3
xdotool key --clearmodifiers F1
wait_window 'Instructions$' >/dev/null
xdotool windowfocus --sync "$main" mousemove --window "$main" 850 140 click 1
sleep 0.3
xdotool key --clearmodifiers ctrl+Escape
for _ in $(seq 100); do
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$PID" 2>/dev/null; then
  echo "the program did not quit" >&2
  kill "$PID"
  exit 1
fi
wait "$PID"
SCRIPT

CONF_FILE="$CONFIG/Vantrel/Paxmere.conf"
grep -q '^\[Main\]' "$CONF_FILE"
grep -q '^\[Settings\]' "$CONF_FILE"
grep -q '^NormPos=' "$CONF_FILE"
echo "program started, showed its dialogs and quit cleanly"
