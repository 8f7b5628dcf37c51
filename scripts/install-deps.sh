#!/usr/bin/env bash
# Installs what the project needs that is not installed yet: Debian packages, then the npm
# packages of package-lock.json. Safe to run again: with nothing missing it touches nothing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
updated=0
apt_install() {
  if ((!updated)); then
    "${sudo_cmd[@]}" apt-get update
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "$@"
}

missing=()
while read -r package; do
  [[ -z "$package" || "$package" == \#* ]] && continue
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$package")
done < "$here/debian-packages.txt"

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt_install "${missing[@]}"
fi

# The ONNX Runtime library and the face and hand models come from npm. Debian ships npm apart
# from nodejs; other nodejs builds bring their own npm.
if [[ ! -d "$root/node_modules" || "$root/package-lock.json" -nt "$root/node_modules/.package-lock.json" ]]; then
  command -v npm >/dev/null || apt_install npm
  (cd "$root" && npm ci --no-audit --no-fund)
fi
