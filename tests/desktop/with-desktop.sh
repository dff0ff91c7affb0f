#!/usr/bin/env bash
# with-desktop.sh PROGRAM [ARGUMENT...]
# Runs a desktop test program on an X desktop of its own: an Xvfb server of 1280 x 800 with the
# openbox window manager, DISPLAY and Qt's X platform set for the program, and a temporary folder
# (TMPDIR) of its own. However the program ends, crashed or killed included, and also when this
# script gets SIGTERM, SIGINT or SIGHUP, the script stops the program, openbox and Xvfb (with
# SIGTERM, so that Xvfb removes its socket) and removes the folder, then exits with the program's
# status (128 + the signal when a signal ended it). ctest runs every desktop test through it.
# Where Xvfb or openbox is missing or does not start, the program runs without a desktop, and its
# desktop tests skip. Listing the tests needs no desktop. (ctest's TIMEOUT kills this script and
# every process under it at once, by SIGKILL: nothing is cleaned up then.)
set -u

for argument in "$@"; do
  [[ $argument == --gtest_list_tests ]] && exec "$@"
done

# What a start-up waits for at most: enough for a loaded machine; a start that works never waits
# it out.
readonly wait_limit=60

folder=$(mktemp -d "${TMPDIR:-/tmp}/korvane-desktop-XXXXXX") || exit 1
export TMPDIR=$folder
xvfb='' openbox='' program='' display=''
signalled=0 signals=0

# The program's end is what this script waits for; a signal to the script ends the program first.
on_signal() {
  signalled=$1
  ((++signals))
  [[ -z $program ]] || kill -TERM "$program" 2>/dev/null
}
trap 'on_signal 1' HUP
trap 'on_signal 2' INT
trap 'on_signal 15' TERM

clean_up() {
  trap '' HUP INT TERM
  local pid
  for pid in $program $openbox $xvfb; do
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$folder"
}
trap clean_up EXIT

# Xvfb on a display number it picks itself, so that desktops of tests run side by side never clash.
start_xvfb() {
  local ready=$folder/display number=''
  mkfifo "$ready" || return 1
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
  xvfb=$!
  read -r -t "$wait_limit" number <"$ready"
  [[ $number =~ ^[0-9]+$ ]] && display=:$number
}

# openbox, waited for until it has taken the screen (its start-up command has run).
start_openbox() {
  local ready=$folder/openbox-ready
  local limit=$((SECONDS + wait_limit))
  DISPLAY=$display openbox --startup "touch $ready" >/dev/null 2>&1 &
  openbox=$!
  until [[ -e $ready ]]; do
    ((SECONDS < limit)) && ((signalled == 0)) || return 1
    sleep 0.05
  done
}

start_desktop() {
  command -v Xvfb >/dev/null && command -v openbox >/dev/null || return 0
  start_xvfb && start_openbox && export DISPLAY=$display QT_QPA_PLATFORM=xcb && return 0
  ((signalled)) || echo "with-desktop.sh: Xvfb or openbox did not start; running without a desktop" >&2
}

start_desktop
((signalled == 0)) || exit $((128 + signalled))
"$@" &
program=$!
((signalled == 0)) || kill -TERM "$program" 2>/dev/null

# A signal interrupts the wait; the program's status comes with the wait that sees it end.
waited=-1
until ((waited == signals)); do
  waited=$signals
  wait "$program"
  status=$?
done
program=''
exit "$status"
