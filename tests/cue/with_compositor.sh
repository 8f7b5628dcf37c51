#!/bin/sh
# Runs a command beside a compositing manager on the current X display, once the manager has
# taken the display: the command finds the screen composited from its first look.
xcompmgr &
compositor=$!
# xcompmgr names the window with which it claims the compositing manager's selection.
tries=0
until xwininfo -root -children 2>/dev/null | grep -q '"xcompmgr"'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ] || ! kill -0 "$compositor" 2>/dev/null; then
    echo "with_compositor.sh: xcompmgr did not start" >&2
    kill "$compositor" 2>/dev/null
    exit 1
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$compositor"
wait "$compositor" 2>/dev/null
exit "$status"
