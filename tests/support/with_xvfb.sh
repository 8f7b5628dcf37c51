#!/bin/sh
# Runs a command on a virtual X server of its own, with DISPLAY set to it and no Wayland display.
# Usage: with_xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] [--without EXTENSION] command [argument...]
#
# The server chooses a free display number itself and reports it once it takes connections
# (-displayfd): a number picked by looking for a free one beforehand (xvfb-run -a) can be taken by
# another server starting at the same moment, by a second test run on the machine as much as by a
# test beside this one.
set -u
screen=1280x1024x24
if [ "${1:-}" = "--screen" ]; then
  screen=$2
  shift 2
fi
# A server that lacks an extension, for the clients' way without it.
without=
if [ "${1:-}" = "--without" ]; then
  without="-extension $2"
  shift 2
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/morvi-xvfb-XXXXXX")
server=
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$folder"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The report comes through a pipe: reading it waits for the server to be ready, and ends empty
# when the server gives up before.
mkfifo "$folder/display"
# -noreset: when its last client leaves, the server stays as it is instead of starting afresh, which
# refuses a client that connects meanwhile (a test opening its next connection, on a busy machine).
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset $without 3>"$folder/display" \
  2>"$folder/xvfb.log" &
server=$!
read -r number <"$folder/display" || number=
if [ -z "$number" ]; then
  echo "with_xvfb.sh: Xvfb did not start:" >&2
  cat "$folder/xvfb.log" >&2
  exit 1
fi

# The command draws on this server alone, never on a Wayland session the caller runs in, which GTK
# would otherwise prefer.
env -u WAYLAND_DISPLAY GDK_BACKEND=x11 DISPLAY=":$number" "$@"
status=$?
exit "$status"
