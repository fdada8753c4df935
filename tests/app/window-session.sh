# Shared by the scripts that run the real window program in a session of its own (sourced, not
# run): a work folder and the processes started, both gone at the end, waiting with a deadline,
# the stand-in server and a program folder. The sourcing script sets program and sim and defines
# fail.

work=$(mktemp -d)
# Every process started in the background, ended at the end.
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: until the command succeeds, at most that long.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Starts the stand-in server on a free port of loopback, its request log in $work/server.log;
# sets port.
start_stand_in_server() {
  "$sim" --port 0 --log "$work/server.log" >"$work/server.out" 2>&1 &
  pids+=($!)
  wait_for 30 grep -qs '^listening on ' "$work/server.out" || fail "the stand-in server did not start"
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
}

# A program folder of its own, $work/program (the executable and its window module): its settings
# file is the one beside the executable; sets settings.
make_program_folder() {
  mkdir "$work/program"
  cp "$program" "$work/program/tvlistor"
  cp "$(dirname "$program")/tvlistor-window.so" "$work/program/"
  local data
  for data in EnglishGenres.lng Tvlistor.html; do
    if [ -e "$(dirname "$program")/$data" ]; then cp "$(dirname "$program")/$data" "$work/program/"; fi
  done
  settings=$work/program/tvlistor.ini
}

# The number a key of the settings file holds.
setting() { sed -n "s/^$1=\\(-\\?[0-9]*\\)\\r\$/\\1/p" "$settings"; }

# A virtual screen of that size (WIDTHxHEIGHT) on a free display, with openbox as its window
# manager; sets DISPLAY. No session bus: without an address libdbus would start one through the X
# server. Configuration and caches of openbox stay in the work folder.
start_virtual_screen() {
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
  export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  wait_for 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(head -1 "$work/display")
  openbox --sm-disable --startup "touch $work/openbox-ready" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wait_for 30 test -e "$work/openbox-ready" || fail "openbox did not start: $(cat "$work/openbox.log")"
}
