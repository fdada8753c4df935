#!/usr/bin/env bash
# The window program on a real Wayland compositor run headless (sway, wlroots' headless back-end
# with the pixman renderer): it starts on Qt's wayland platform, comes up as a window of the
# compositor, ends cleanly on SIGTERM, and leaves the saved positions as they were, since Wayland
# never tells a program where its windows stand.
#
#   window-wayland.sh TVLISTOR MEDIASERVER-SIM
#
# sway refuses to run as root: as root, the compositor and the program run as user nobody.
# Skipped (exit 77) when sway, swaymsg or Qt's wayland platform is missing, or when the system
# allows no unprivileged user to run them.
set -euo pipefail

program=$(realpath "$1")
sim=$(realpath "$2")
skip() {
  echo "window-wayland: skipped, $*"
  exit 77
}
for tool in sway swaymsg; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/bootstrap test)"
done
qt_plugins=$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' -print -quit 2>/dev/null || true)")
[ -e "$qt_plugins/libqwayland-generic.so" ] || skip "Qt's wayland platform is not installed (qt6-wayland)"

source "$(dirname "$0")/window-session.sh"
# Where user nobody may look.
chmod 755 "$work"

fail() {
  echo "window-wayland: $*" >&2
  for log in program.err sway.log; do
    [ -s "$work/$log" ] && sed "s/^/  $log: /" "$work/$log" | tail -20 >&2
  done
  exit 1
}

# As root, everything of the session runs as nobody, in folders nobody owns.
# A command prefix, not a function: started in the background, the process itself is then the one
# that $! names and that a signal reaches.
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || skip "setpriv is missing to run the session as user nobody"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  "${as_user[@]}" true 2>/dev/null || skip "this system does not let root run a process as user nobody"
  own() { chown -R nobody:nogroup "$@"; }
else
  own() { :; }
fi

runtime=$work/runtime
mkdir -m 700 "$runtime"
printf 'output HEADLESS-1 resolution 1024x768\n' >"$work/sway.conf"
own "$runtime"
"${as_user[@]}" env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
display_up() { [ -S "$runtime/wayland-1" ] && compgen -G "$runtime/sway-ipc.*.sock" >/dev/null; }
wait_for 30 display_up || {
  grep -qi 'permission\|denied\|not permitted' "$work/sway.log" && skip "sway cannot run here: $(tail -1 "$work/sway.log")"
  fail "sway did not start"
}
swaysock=$(compgen -G "$runtime/sway-ipc.*.sock" | head -1)
tree() { "${as_user[@]}" env SWAYSOCK="$swaysock" swaymsg -t get_tree 2>/dev/null; }

start_stand_in_server
# The program folder and its settings file are the user's.
make_program_folder
printf '\xEF\xBB\xBF[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=%s\r\n' "$port" >"$settings"
printf 'frmMainLeft=123\r\nfrmMainTop=77\r\nfrmMainClientWidth=640\r\nfrmMainClientHeight=480\r\n' >>"$settings"
printf 'frmTaskDialogLeft=210\r\nfrmTaskDialogTop=110\r\n' >>"$settings"
own "$work/program"

# libwayland-client and Qt's wayland platform leave allocations behind at exit that a sanitizer
# build reports as leaks; the program's own leaks are the other tests' business.
"${as_user[@]}" env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-1 \
  QT_QPA_PLATFORM=wayland DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
  "$work/program/tvlistor" 2>"$work/program.err" &
program_pid=$!
pids+=($program_pid)
# The window with its caption after the list has come: the program runs on the compositor.
wait_for 60 eval 'tree | grep -q "Media Service XMLTV EPG grabber"' ||
  fail "no window of the program on the compositor"
grep -qs 'GET /api/getchannelsxml.html' "$work/server.log" || fail "the program did not load the channel list"

kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
((status == 0)) || fail "the program ended with $status"
[ "$(setting frmMainLeft) $(setting frmMainTop)" = "123 77" ] ||
  fail "the saved position became $(setting frmMainLeft) $(setting frmMainTop), was 123 77"
[ "$(setting frmTaskDialogLeft) $(setting frmTaskDialogTop)" = "210 110" ] ||
  fail "the progress dialog's saved position became $(setting frmTaskDialogLeft) $(setting frmTaskDialogTop)"
[ -n "$(setting frmMainClientWidth)" ] || fail "the settings file lost the window's size"
echo "window-wayland: the window ran on wayland and left the saved positions at 123 77"
