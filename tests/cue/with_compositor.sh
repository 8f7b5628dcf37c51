#!/bin/sh
# Runs a command beside a compositing manager on the current X display.
xcompmgr &
compositor=$!
"$@"
status=$?
kill "$compositor"
wait "$compositor" 2>/dev/null
exit "$status"
