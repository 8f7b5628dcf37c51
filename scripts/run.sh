#!/usr/bin/env bash
# Installs what is missing, builds Morvi and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default

exec build/src/morvi
