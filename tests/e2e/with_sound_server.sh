#!/bin/sh
# Runs a command beside a private PulseAudio daemon with one null sink, so that sounds played by
# the command go somewhere that can be watched without touching any real sound card. The daemon's
# socket, runtime folder and home lie in a temporary folder; PULSE_SERVER points there. The daemon
# logs each playback stream with its properties as it creates it, into the file that
# MORVI_SOUND_SERVER_LOG names: a stream of a short sound may be gone before a client could ask.
set -u
folder=$(mktemp -d "${TMPDIR:-/tmp}/morvi-sound-XXXXXX")
mkdir -p "$folder/home" "$folder/runtime"
chmod 700 "$folder/runtime"
export PULSE_SERVER="unix:$folder/runtime/native"
export MORVI_SOUND_SERVER_LOG="$folder/pulseaudio.log"
HOME="$folder/home" XDG_RUNTIME_DIR="$folder/runtime" \
  pulseaudio -n --daemonize=no --system=false --exit-idle-time=-1 --use-pid-file=false \
    --disable-shm=yes --log-level=info --log-target=file:"$MORVI_SOUND_SERVER_LOG" \
    --load="module-null-sink sink_name=morvi_test_sink" \
    --load="module-native-protocol-unix socket=$folder/runtime/native auth-anonymous=1" &
daemon=$!
tries=0
until pactl info >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ] || ! kill -0 "$daemon" 2>/dev/null; then
    echo "with_sound_server.sh: PulseAudio did not start" >&2
    cat "$MORVI_SOUND_SERVER_LOG" >&2
    kill "$daemon" 2>/dev/null
    rm -rf "$folder"
    exit 1
  fi
  sleep 0.1
done
pactl set-default-sink morvi_test_sink
"$@"
status=$?
kill "$daemon"
wait "$daemon" 2>/dev/null
rm -rf "$folder"
exit "$status"
