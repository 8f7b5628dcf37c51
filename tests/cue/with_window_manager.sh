#!/bin/sh
# Runs a command beside a window manager and a compositing manager on the current X display, once
# both have taken the display.
here=$(dirname "$0")
exec "$here/with_window_manager_alone.sh" "$here/with_compositor.sh" "$@"
