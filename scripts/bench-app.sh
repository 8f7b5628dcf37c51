#!/usr/bin/env bash
# What the running application costs: builds the release preset's application benchmark and the
# application's test build on the simulated webcam, then measures it under Xvfb with a window
# manager and a compositing manager (software rendering, as on a machine without a GPU). Prints
# the share of one core per process for the introduction, the focus view detecting a face and
# detection with the window hidden, and the web processes' memory after 10 and 60 cue episodes.
# Takes about six minutes. Arguments go to the benchmark (--settle S, --sample S, --episodes N).
# MORVI_BENCH_CPUS (a taskset list such as "4-7") pins everything it starts to those cores.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

cmake --preset default >/dev/null
cmake --build --preset default --target morvi_app_bench >/dev/null

log=build/artifacts/bench-app.log
mkdir -p "$(dirname "$log")"
pin=()
if [[ -n "${MORVI_BENCH_CPUS:-}" ]]; then
  pin=(taskset -c "$MORVI_BENCH_CPUS")
fi

echo "machine before: $(uptime)"
status=0
"${pin[@]}" tests/support/with_xvfb.sh dbus-run-session -- \
  tests/cue/with_window_manager.sh \
  build/bench/morvi_app_bench build/tests/pages/morvi_simulated_app_probe "$@" 2>"$log" ||
  status=$?
echo "machine after:  $(uptime)"
echo "(the application's own messages: $log)"
exit "$status"
