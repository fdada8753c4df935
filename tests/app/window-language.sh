#!/usr/bin/env bash
# The window program on a real X server with a window manager (Xvfb and openbox, driven by
# xdotool) speaks the desktop's language: under LANG=de_DE.UTF-8 the main window, its menus (their
# German access keys open the file dialog and the About box), the check-by-category window and
# the About box are German; under LANG=C.UTF-8 they are English as ever.
#
#   window-language.sh TVLISTOR MEDIASERVER-SIM
#
# Skipped (exit 77) when Xvfb, openbox or xdotool is missing (scripts/bootstrap test).
# TVLISTOR_LANGUAGE_SCREENSHOTS=FOLDER keeps a picture of the screen with each window it opens, frames
# and titles included, to look at what a language cuts short.
set -euo pipefail

program=$(realpath "$1")
sim=$(realpath "$2")
for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "window-language: skipped, $tool is not installed (scripts/bootstrap test)"
    exit 77
  fi
done
source "$(dirname "$0")/window-session.sh"

fail() {
  echo "window-language: $*" >&2
  [ -s "$work/program.err" ] && sed 's/^/  program: /' "$work/program.err" >&2
  exit 1
}

start_virtual_screen 1024x768
start_stand_in_server
make_program_folder
printf '\xEF\xBB\xBF[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=%s\r\n' "$port" >"$settings"

window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
picture() {
  if [ -n "${TVLISTOR_LANGUAGE_SCREENSHOTS:-}" ]; then
    sleep 1
    import -window root "$TVLISTOR_LANGUAGE_SCREENSHOTS/$language-$1.png"
  fi
}
shown() { [ -n "$(window_of "$1")" ]; }
gone() { ! shown "$1"; }

# Opens a window from the main window by keys and closes it again with Esc.
opens() { # KEYS TITLE
  local main
  main=$(window_of "$main_caption")
  xdotool windowactivate --sync "$main"
  xdotool key --clearmodifiers --delay 300 $1
  wait_for 30 shown "$2" || fail "$language: keys $1 did not open \"$2\""
  picture "${1// /-}"
  xdotool windowactivate --sync "$(window_of "$2")" key --clearmodifiers Escape
  wait_for 30 gone "$2" || fail "$language: \"$2\" did not close on Esc"
}

# LANG, then the captions the window should show: main window, check by category; the keys that
# open the grab file dialog from the File menu and the title it shows; the same for the About box.
run() {
  local main_caption=$2
  : >"$work/program.err"
  (cd "$work/program" && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$1" ./tvlistor) 2>"$work/program.err" &
  local program_pid=$! language=$1
  wait_for 60 shown "$main_caption" || fail "$language: no main window \"$main_caption\" (windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|'))"
  xdotool windowactivate --sync "$(window_of "$main_caption")" key --clearmodifiers ctrl+r
  wait_for 30 shown "$3" || fail "$language: Ctrl+R did not open \"$3\""
  picture ctrl+r
  xdotool windowactivate --sync "$(window_of "$3")" key --clearmodifiers Escape
  wait_for 30 gone "$3" || fail "$language: \"$3\" did not close on Esc"
  opens "$4" "$5"
  opens "$6" "$7"
  xdotool windowactivate --sync "$(window_of "$main_caption")" key --clearmodifiers ctrl+x
  wait_for 60 eval '! kill -0 "$program_pid" 2>/dev/null' || fail "$language: the program did not end on Ctrl+X"
  wait "$program_pid" || fail "$language: the program ended with $?"
  echo "window-language: $language shows \"$main_caption\", \"$3\", \"$5\" by $4, \"$7\" by $6"
}

run de_DE.UTF-8 'Media Service XMLTV-EPG-Grabber' 'Sender nach Kategorien auswählen' 'alt+d f' 'Grab-Datei öffnen' \
  'alt+h b' '^Über Tvlistor$'
run C.UTF-8 'Media Service XMLTV EPG grabber' 'Tick Categories to check or uncheck' 'alt+f o' 'Open grab file' \
  'alt+h a' '^About$'
