#!/usr/bin/env bash
# Fails when a C or C++ file of the project differs from what clang-format makes of it, and
# lists those files. `clang-format -i <file>` mends one.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    'engine/*' 'src/*' 'tests/*' 'bench/*' | grep -E '\.(c|cc|cpp|h|hpp)$')
drifted=()
for file in "${files[@]}"; do
    [[ -f $file ]] || continue
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        drifted+=("$file")
    fi
done
if ((${#drifted[@]})); then
    echo "Not formatted with .clang-format (run clang-format -i on them):" >&2
    printf '  %s\n' "${drifted[@]}" >&2
    exit 1
fi
echo "Formatting: ${#files[@]} files as .clang-format has them."
