#!/usr/bin/env bash
# Installs what is missing, builds Morvi and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default

app="build/src/morvi"
if [[ -x "$app" ]]; then
  exec "$app"
fi
echo "Built the engine and its tests; the Morvi application itself is not there yet."
