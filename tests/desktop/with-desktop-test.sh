#!/usr/bin/env bash
# with-desktop-test.sh WRAPPER
# with-desktop.sh leaves nothing behind, whatever way its program ends. In each case the program
# notes its desktop in a file outside its temporary folder (the display, Qt's platform, the folder,
# its own process and the Xvfb and openbox beside it), leaves a folder in its temporary folder, and
# ends as the case says or runs on until the wrapper gets the case's signal. Afterwards the wrapper
# must have returned the program's status and removed the temporary folder, and the program, that
# Xvfb and openbox must be gone, the display's socket with them (Xvfb removes it when it stops
# cleanly). Whatever a failing wrapper leaves, the test removes.
set -u
readonly wrapper=$1
# What the test waits for at most: the desktop's start, the wrapper's end. A wrapper that works
# never makes it wait that long.
readonly wait_limit=60
# How long a process the wrapper should have stopped may take to go, once the wrapper has ended.
readonly leftover_limit=10

if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  echo "Xvfb and openbox are needed"
  exit 77
fi

# name|how the program ends|the signal the wrapper gets ("-" for none)|the wrapper's status
readonly cases=(
  "a crash|kill -SEGV \$\$|-|139"
  "an abort|kill -ABRT \$\$|-|134"
  "a kill|kill -KILL \$\$|-|137"
  "a failure|exit 3|-|3"
  "a success|exit 0|-|0"
  "the wrapper sent SIGTERM|exec sleep 600|TERM|143"
  "the wrapper sent SIGINT|exec sleep 600|INT|143"
  "the wrapper sent SIGHUP|exec sleep 600|HUP|143"
)
readonly note_desktop='{ echo "$DISPLAY|$QT_QPA_PLATFORM|$TMPDIR|$$"; ps -o pid=,comm= --ppid $PPID; } >"$NOTE.part"
mv "$NOTE.part" "$NOTE"
mkdir "$TMPDIR/korvane-test-left"'

work=$(mktemp -d)
left=()
trap 'kill -TERM "${left[@]}" 2>/dev/null; rm -rf "$work"' EXIT

running() {
  local state
  [[ -n $1 ]] && state=$(ps -o stat= -p "$1") && [[ $state != Z* ]]
}

# Waits until check holds, at most limit seconds; whether it holds.
wait_until() {
  local limit=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < limit)) || return 1
    sleep 0.05
  done
}

# Whether the display's socket is left with no server behind it: Xvfb removes it as it stops
# cleanly. (A server that has taken the display number since has replaced it with its own.)
socket_left() {
  local socket=/tmp/.X11-unix/X${1#:}
  [[ -S $socket ]] && ! grep -q " $socket\$" /proc/net/unix
}

wrapper_ended() {
  ! running "$wrapper_pid"
}

# Whether the program and what the wrapper started for it are gone.
all_gone() {
  ! running "$program" && ! running "$xvfb" && ! running "$openbox" && ! socket_left "$display"
}

failures=0
fail() {
  echo "FAIL, $name: $*"
  failures=$((failures + 1))
}

# The cases run side by side, each on a desktop of its own.
wrappers=()
for entry in "${cases[@]}"; do
  IFS='|' read -r name ending signal expected <<<"$entry"
  # Started as ctest starts it: with the offscreen platform, and taking SIGINT (a program a script
  # starts in the background ignores it).
  NOTE=$work/note-${#wrappers[@]} QT_QPA_PLATFORM=offscreen env --default-signal=INT \
    "$wrapper" bash -c "$note_desktop"$'\n'"$ending" &
  wrappers+=($!)
done

for run in "${!cases[@]}"; do
  IFS='|' read -r name ending signal expected <<<"${cases[run]}"
  note=$work/note-$run
  wrapper_pid=${wrappers[run]}
  if ! wait_until "$wait_limit" test -e "$note"; then
    kill -KILL "$wrapper_pid"
    fail "the program did not start"
    continue
  fi
  IFS='|' read -r display platform folder program <"$note"
  xvfb=$(awk '$2 == "Xvfb" { print $1 }' "$note")
  openbox=$(awk '$2 == "openbox" { print $1 }' "$note")
  [[ $signal == - ]] || kill "-$signal" "$wrapper_pid"
  if ! wait_until "$wait_limit" wrapper_ended; then
    kill -KILL "$wrapper_pid"
    fail "the wrapper did not end"
  fi
  wait "$wrapper_pid"
  status=$?

  [[ $platform == xcb && $display =~ ^:[0-9]+$ && -n $xvfb && -n $openbox ]] ||
    fail "no desktop: DISPLAY '$display', platform '$platform', Xvfb '$xvfb', openbox '$openbox'"
  ((status == expected)) || fail "the wrapper returned $status, not $expected"
  if [[ $folder != */korvane-desktop-* ]]; then
    fail "the program's TMPDIR '$folder' is not the wrapper's own folder"
  elif [[ -e $folder ]]; then
    fail "the temporary folder '$folder' is left"
    rm -rf "$folder"
  fi
  if ! wait_until "$leftover_limit" all_gone; then
    fail "left behind: $(ps -o pid=,comm= -p "$program,$xvfb,$openbox" 2>/dev/null | tr -s ' \n' ' ')$(
      socket_left "$display" && echo "the socket of $display")"
    left+=("$program" "$xvfb" "$openbox")
  fi
done
((failures == 0))
