#!/bin/sh
# Runs a command beside a window manager, without a compositing manager, on the current X display,
# once the window manager has taken the display.
openbox --sm-disable &
manager=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ] || ! kill -0 "$manager" 2>/dev/null; then
    echo "$(basename "$0"): openbox did not start" >&2
    kill "$manager" 2>/dev/null
    exit 1
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$manager"
wait "$manager" 2>/dev/null
exit "$status"
