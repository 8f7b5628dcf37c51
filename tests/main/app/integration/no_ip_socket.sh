#!/bin/sh
# The application as shipped, run with every socket call of it and of its children (the web
# processes included) traced from its start until a while after its main window shows: it opens
# none for IPv4 or IPv6. Run under with_xvfb.sh and dbus-run-session.
# Usage: no_ip_socket.sh <morvi> <seconds>
set -eu
app=$1
seconds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Folders of its own, whatever the caller's desktop sets: a second run of the suite beside this one
# must not meet this application in a shared runtime folder.
for folder in home data config cache state runtime; do
    mkdir "$work/$folder"
done
chmod 700 "$work/runtime"

# The shell in front records its process id, which the application keeps through exec.
HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" \
    strace -f -qq -e trace=socket -e signal=none -o "$work/trace" \
    sh -c 'echo $$ > "$1"; exec "$2"' sh "$work/pid" "$app" &
tracer=$!

# The trace covers the start and the given time after the main window shows. Traced and
# sanitized, the start is slow. Only a shown window counts: the toolkit's hidden leader window,
# named after the program, comes earlier (and the search ignores case).
tries=0
until xdotool search --onlyvisible --name '^Morvi$' >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$tracer" 2>/dev/null; then
        echo "the application showed no main window" >&2
        kill -TERM "$(cat "$work/pid")" 2>/dev/null || true
        wait "$tracer" || true
        exit 1
    fi
    sleep 0.1
done
sleep "$seconds"
kill -TERM "$(cat "$work/pid")"
status=0
wait "$tracer" || status=$?

if ! grep -q 'AF_UNIX' "$work/trace"; then
    echo "no socket call was traced at all: the trace did not work" >&2
    exit 1
fi
if grep -E 'AF_INET6?[,)]' "$work/trace" >&2; then
    echo "the application opened an IP socket (above)" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "the application ended with status $status" >&2
    exit 1
fi
echo "$(grep -c 'socket(' "$work/trace") socket calls up to ${seconds} s after the main window" \
    "showed, none for IPv4 or IPv6"
