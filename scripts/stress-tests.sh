#!/usr/bin/env bash
# The integration and end-to-end tests of a configured and built test build, run again and again
# in parallel while a busy loop on every core keeps the machine fully loaded: a test that holds
# only on an idle machine fails here. Each test runs the given number of times, up to its first
# failure. Usage: scripts/stress-tests.sh [build folder (default build-asan)] [runs (default 3)]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-asan}
runs=${2:-3}
cores=$(nproc)

if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
  echo "stress-tests.sh: $build is no configured build (cmake --preset asan && cmake --build --preset asan)" >&2
  exit 2
fi

loops=()
stop_loops() {
  if ((${#loops[@]})); then
    kill "${loops[@]}" 2>/dev/null || true
    wait "${loops[@]}" 2>/dev/null || true
  fi
}
trap stop_loops EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq "$cores"); do
  (while :; do :; done) &
  loops+=($!)
done

echo "$cores busy loops; machine before: $(uptime)"
status=0
start=$SECONDS
ctest --test-dir "$build" -j"$cores" -L 'integration|e2e' --repeat until-fail:"$runs" \
  --output-on-failure || status=$?
echo "machine after:  $(uptime)"
echo "$runs run(s) of each test in $((SECONDS - start)) s, ctest status $status"
exit "$status"
