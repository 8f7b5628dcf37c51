#!/bin/sh
# Runs a command as a client of a Wayland session: a headless sway with Xwayland, in a runtime
# folder of its own, on one output of 1280x720 with no input devices (a client moves the pointer
# through the virtual pointer protocol). With --no-x the session has no Xwayland and the command
# sees no X display. sway refuses to run as root: it runs as the user "nobody", its clients as
# the caller.
x=yes
if [ "$1" = "--no-x" ]; then
  x=no
  shift
fi
runtime=$(mktemp -d)
chmod 755 "$runtime"
session="$runtime/session"
mkdir "$session"
chown nobody "$session"
chmod 700 "$session"
# Xwayland lets in clients of sway's own user only: the caller's are let in by name, once it runs.
if [ "$x" = yes ]; then
  xwayland=force
  allow="xhost +si:localuser:$(id -un) >/dev/null &&"
else
  xwayland=disable
  allow=
fi
# Xwayland, run by sway's user, makes its socket in the folder every X server shares.
if [ "$x" = yes ] && [ ! -d /tmp/.X11-unix ]; then
  mkdir -p /tmp/.X11-unix
  chmod 1777 /tmp/.X11-unix
fi
cat >"$runtime/config" <<CONFIG
output HEADLESS-1 mode 1280x720 position 0 0
default_border none
xwayland $xwayland
exec sh -c '$allow echo "\$WAYLAND_DISPLAY \${DISPLAY:--}" >"$session/names.new" && mv "$session/names.new" "$session/names"'
CONFIG
chmod 644 "$runtime/config"
env -i PATH="$PATH" XDG_RUNTIME_DIR="$session" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
  setpriv --reuid=nobody --regid=nogroup --clear-groups sway -c "$runtime/config" \
  >"$runtime/sway.log" 2>&1 &
compositor=$!
names=
for _ in $(seq 600); do
  [ -f "$session/names" ] && names=$(cat "$session/names") && break
  kill -0 "$compositor" 2>/dev/null || break
  sleep 0.1
done
wayland=${names%% *}
display=${names#* }
if [ -z "$names" ]; then
  echo "sway did not start:" >&2
  cat "$runtime/sway.log" >&2
  kill "$compositor" 2>/dev/null
  rm -rf "$runtime"
  exit 1
fi
if [ "$x" = yes ]; then
  env XDG_RUNTIME_DIR="$session" WAYLAND_DISPLAY="$wayland" DISPLAY="$display" "$@"
else
  env -u DISPLAY XDG_RUNTIME_DIR="$session" WAYLAND_DISPLAY="$wayland" "$@"
fi
status=$?
kill "$compositor"
wait "$compositor" 2>/dev/null
rm -rf "$runtime"
exit "$status"
