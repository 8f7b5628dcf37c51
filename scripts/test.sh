#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds every test with warnings as errors and
# runs them: the concurrency tests under ThreadSanitizer, then all tests under AddressSanitizer
# and UndefinedBehaviorSanitizer; last, builds the application as scripts/run.sh does and runs the
# tests of the running application against it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
scripts/check-format.sh

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The build users run differs from the sanitizer builds in what the tests of the running
# application (integration and end-to-end) can meet: it links with the linker's --as-needed (a
# library listed before the code that needs it is dropped there and nowhere else), WebKit's
# allocator starts a thread before main there and not under the sanitizers, and it is optimised,
# so its timing differs. Those tests run against it too; its unit tests are not built.
cmake --preset default
cmake --build --preset application-tests -j "$jobs"
echo "The tests of the running application in the build users run (build/, RelWithDebInfo):"
ctest --preset application -j "$jobs"
