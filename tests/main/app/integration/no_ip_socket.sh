#!/bin/sh
# The application as shipped, run for a while with every socket call of it and of its children
# (the web processes included) traced: it opens none for IPv4 or IPv6. Run under with_xvfb.sh and
# dbus-run-session. Usage: no_ip_socket.sh <morvi> <seconds>
set -eu
app=$1
seconds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"

# The shell in front records its process id, which the application keeps through exec.
HOME="$work/home" strace -f -qq -e trace=socket -e signal=none -o "$work/trace" \
    sh -c 'echo $$ > "$1"; exec "$2"' sh "$work/pid" "$app" &
tracer=$!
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
echo "$(grep -c 'socket(' "$work/trace") socket calls in ${seconds} s, none for IPv4 or IPv6"
