#!/bin/sh
# Runs a command beside a window manager and a compositing manager on the current X display.
openbox --sm-disable &
manager=$!
"$(dirname "$0")/with_compositor.sh" "$@"
status=$?
kill "$manager"
wait "$manager" 2>/dev/null
exit "$status"
