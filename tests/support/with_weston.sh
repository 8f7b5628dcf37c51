#!/bin/sh
# Runs a command as a client of a Wayland session: a headless weston with XWayland, in a runtime
# folder of its own. With --no-x the command sees no X display at all.
x=yes
if [ "$1" = "--no-x" ]; then
  x=no
  shift
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
log="$runtime/weston.log"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --xwayland --socket=wayland-test \
  --idle-time=0 >"$log" 2>&1 &
compositor=$!
display=
for _ in $(seq 600); do
  display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log")
  [ -n "$display" ] && break
  kill -0 "$compositor" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "weston did not start XWayland:" >&2
  cat "$log" >&2
  kill "$compositor"
  exit 1
fi
if [ "$x" = yes ]; then
  env XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-test DISPLAY="$display" "$@"
else
  env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-test "$@"
fi
status=$?
kill "$compositor"
wait "$compositor" 2>/dev/null
rm -rf "$runtime"
exit "$status"
