#!/usr/bin/env bash
# Installs what is missing, builds Morvi and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset default
# Only the application: the tests and benchmarks are built by their own commands (README).
cmake --build --preset default --target morvi

exec build/src/morvi
