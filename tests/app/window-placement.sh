#!/usr/bin/env bash
# The window program on a real X server with a window manager (Xvfb and openbox, driven by
# xdotool): ten starts and ends leave the saved places and sizes of the main window and the
# check-by-category window as they were, a second start brings the first window forward and ends,
# the window's keys work from the filter box (where X11's line-edit keys would take Ctrl+E), and
# saved sizes larger than the screen come back inside it.
#
#   window-placement.sh TVLISTOR MEDIASERVER-SIM
#
# Skipped (exit 77) when Xvfb, openbox, xdotool, xprop or xwininfo is missing (scripts/bootstrap
# test).
# TVLISTOR_PLACEMENT_SCREENSHOT=FILE keeps a picture of the screen with the oversized windows,
# TVLISTOR_PLACEMENT_SCREEN=WIDTHxHEIGHT sets the screen (default 1024x768); any QT_* setting of
# the environment reaches the program (QT_SCALE_FACTOR=2 with a screen of 2560x1600, say).
set -euo pipefail

program=$(realpath "$1")
sim=$(realpath "$2")
for tool in Xvfb openbox xdotool xprop xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "window-placement: skipped, $tool is not installed (scripts/bootstrap test)"
    exit 77
  fi
done

# The screen's size in device pixels; with a scale factor its size in the program's pixels is
# smaller, and so is the area the saved geometry must fit.
screen=${TVLISTOR_PLACEMENT_SCREEN:-1024x768}
screen_width=${screen%x*}
screen_height=${screen#*x}
scale=${QT_SCALE_FACTOR:-1}
source "$(dirname "$0")/window-session.sh"

fail() {
  echo "window-placement: $*" >&2
  [ -s "$work/program.err" ] && sed 's/^/  program: /' "$work/program.err" >&2
  exit 1
}

start_virtual_screen "${screen_width}x${screen_height}"

start_stand_in_server
make_program_folder

write_settings() { # MAIN-LEFT TOP WIDTH HEIGHT CATEGORIES-LEFT TOP WIDTH HEIGHT
  printf '\xEF\xBB\xBF[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=%s\r\n' "$port" >"$settings"
  printf 'frmMainLeft=%s\r\nfrmMainTop=%s\r\nfrmMainClientWidth=%s\r\nfrmMainClientHeight=%s\r\ntvChannelsWidth=200\r\n' \
    "$1" "$2" "$3" "$4" >>"$settings"
  printf 'frmCheckCategoriesLeft=%s\r\nfrmCheckCategoriesTop=%s\r\nfrmCheckCategoriesClientWidth=%s\r\n' \
    "$5" "$6" "$7" >>"$settings"
  printf 'frmCheckCategoriesClientHeight=%s\r\nfrmCheckCategoriesVisible=1\r\n' "$8" >>"$settings"
}

# The saved geometry of both windows, one line.
saved() {
  local key line=
  for key in frmMainLeft frmMainTop frmMainClientWidth frmMainClientHeight frmCheckCategoriesLeft \
    frmCheckCategoriesTop frmCheckCategoriesClientWidth frmCheckCategoriesClientHeight; do
    line+="$key=$(setting "$key") "
  done
  echo "${line% }"
}

main_caption='Media Service XMLTV EPG grabber'
categories_caption='Tick Categories to check or uncheck'

window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }

# The frame of a window as the screen shows it: "LEFT TOP WIDTH HEIGHT"; fails while the window
# manager has not framed it yet.
frame_of() {
  local window extents x y width height left right top bottom
  window=$(window_of "$1")
  [ -n "$window" ] || return 1
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  IFS=, read -r left right top bottom <<<"$extents"
  # The client area's place on the screen (xdotool counts the frame twice).
  read -r x y width height <<<"$(xwininfo -id "$window" | awk -F: '
    /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print x, y, w, h }')"
  echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}

frame_at() { [ "$(frame_of "$1" | cut -d' ' -f1-2)" = "$2 $3" ]; }

frame_inside_screen() {
  local x y width height
  read -r x y width height <<<"$(frame_of "$1")" || return 1
  [ -n "$height" ] && ((x >= 0 && y >= 0 && x + width <= screen_width && y + height <= screen_height))
}

start() {
  : >"$work/program.err"
  (cd "$work/program" && exec ./tvlistor) 2>"$work/program.err" &
  program_pid=$!
  wait_for 60 frame_of "$main_caption" >/dev/null || fail "the main window did not come up framed"
  wait_for 60 frame_of "$categories_caption" >/dev/null || fail "the check-by-category window did not come up framed"
}

# Ends the program with its own key (Ctrl+X, Exit), which the X server delivers after everything
# the window manager did to the windows before.
finish() {
  xdotool windowactivate --sync "$(window_of "$main_caption")" key --clearmodifiers ctrl+x 2>/dev/null
  wait_for 60 eval '! kill -0 "$program_pid" 2>/dev/null' || fail "the program did not end on Ctrl+X"
  wait "$program_pid" || fail "the program ended with $?"
}

# Ten starts and ends: nothing moves.
write_settings 100 120 600 400 650 150 300 400
expected=$(saved)
for run in $(seq 10); do
  start
  wait_for 10 frame_at "$main_caption" $((100 * scale)) $((120 * scale)) ||
    fail "start $run: main window framed at $(frame_of "$main_caption"), saved at 100 120"
  wait_for 10 frame_at "$categories_caption" $((650 * scale)) $((150 * scale)) ||
    fail "start $run: check-by-category window framed at $(frame_of "$categories_caption"), saved at 650 150"
  finish
  [ "$(saved)" = "$expected" ] || fail "after start $run the settings say: $(saved); before: $expected"
done
echo "window-placement: ten starts kept $expected"

# A second start while the window is minimised, on the same display named with its screen
# number: it brings the first window forward as the active one and ends at once, without a box.
start
main=$(window_of "$main_caption")
xdotool windowminimize --sync "$main"
started=$SECONDS
second_status=0
(cd "$work/program" && DISPLAY=$DISPLAY.0 timeout 20 ./tvlistor) 2>"$work/second.err" || second_status=$?
((second_status == 0)) || fail "the second start ended with $second_status: $(cat "$work/second.err")"
((SECONDS - started <= 10)) || fail "the second start took $((SECONDS - started)) s"
[ "$(cat "$work/second.err")" = "tvlistor: Tvlistor is already running for this user and display." ] ||
  fail "the second start said: $(cat "$work/second.err")"
active_is_main() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]; }
wait_for 10 active_is_main || fail "after the second start the active window is $(xdotool getactivewindow), not $main"
finish
echo "window-placement: a second start brought the minimised window forward and ended"

# The window's keys reach it from the filter box on X11, where the line edit would otherwise take
# Ctrl+E (end of line) for itself: with a channel selected, Ctrl+E asks the server for its EPG.
start
main=$(window_of "$main_caption")
xdotool windowactivate --sync "$main"
# From the root Favourites to its first channel, then into the filter box.
xdotool key --delay 100 Down Down ctrl+l
epg_requests() { grep -cs 'GET /api/epg.html' "$work/server.log" || true; }
before=$(epg_requests)
xdotool key --clearmodifiers ctrl+e
more_epg_requests() { (($(epg_requests) > before)); }
wait_for 20 more_epg_requests || fail "Ctrl+E in the filter box did not reach the window"
# Ctrl+Q ends the program from the filter box too (Ctrl+X cuts there).
xdotool key --clearmodifiers ctrl+q
wait_for 60 eval '! kill -0 "$program_pid" 2>/dev/null' || fail "the program did not end on Ctrl+Q in the filter box"
wait "$program_pid" || fail "the program ended with $?"
echo "window-placement: Ctrl+E in the filter box showed the server's EPG"

# Larger than the screen, and partly off it: both come back inside, and are saved so.
write_settings 50 50 3000 2000 -400 -300 2000 2000
start
wait_for 10 frame_inside_screen "$main_caption" ||
  fail "main window framed at $(frame_of "$main_caption"), beyond the screen of ${screen_width}x$screen_height"
wait_for 10 frame_inside_screen "$categories_caption" ||
  fail "check-by-category window framed at $(frame_of "$categories_caption"), beyond the screen"
if [ -n "${TVLISTOR_PLACEMENT_SCREENSHOT:-}" ]; then
  import -window root "$TVLISTOR_PLACEMENT_SCREENSHOT"
fi
finish
for prefix in frmMain frmCheckCategories; do
  left=$(setting ${prefix}Left) top=$(setting ${prefix}Top)
  width=$(setting ${prefix}ClientWidth) height=$(setting ${prefix}ClientHeight)
  ((left >= 0 && top >= 0 && (left + width) * scale <= screen_width && (top + height) * scale <= screen_height)) ||
    fail "$prefix saved at $left $top, ${width}x$height: beyond the screen"
done
echo "window-placement: oversized windows saved as $(saved)"
