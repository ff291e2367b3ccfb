#!/usr/bin/env bash
# Builds the threaded tests with ThreadSanitizer into ./build-tsan and runs
# them there: the simulation's rebuilds and maps on the thread pool while the
# scenario is edited. Debian's Qt is not instrumented: hand-overs through its
# thread pool, futures and mutexes are invisible to the sanitizer and show as
# races until Qt itself is built with it (tests/support/tsan.supp holds the
# suppressions found so far).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/sanitizer_build.sh"
build="${HALCYRA_TSAN_BUILD_DIR:-$root/build-tsan}"
sanitizer_build "$build" HALCYRA_TSAN tests_pxl_soundfield
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/support/tsan.supp"
cd "$build"
ctest --output-on-failure --timeout 900 -R '^test_pxl_soundfield_simulation$'
