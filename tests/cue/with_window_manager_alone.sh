#!/bin/sh
# Runs a command beside a window manager, without a compositing manager, on the current X display.
openbox --sm-disable &
manager=$!
"$@"
status=$?
kill "$manager"
wait "$manager" 2>/dev/null
exit "$status"
