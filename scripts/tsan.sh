#!/usr/bin/env bash
# Builds the simulation's tests with ThreadSanitizer into ./build-tsan and runs
# them there: the simulation's rebuilds and maps on the thread pool while the
# scenario is edited, and the check that the sanitizer still sees a race in
# pool work. Debian's Qt is not built with the sanitizer; the test executable
# links tests/support/tsanhandovers.cpp, which shows the sanitizer Qt's
# hand-overs (pool tasks, futures, QMutex), and tests/support/tsan.supp holds
# what remains inside Qt itself. The run stops at the first report.
# With --build-only it builds and runs nothing (scripts/test.sh builds beside
# the test run and runs the two tests after it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/sanitizer_build.sh"
build="${HALCYRA_TSAN_BUILD_DIR:-$root/build-tsan}"
sanitizer_build "$build" HALCYRA_TSAN tests_pxl_soundfield
if [[ "${1:-}" == "--build-only" ]]; then
  exit 0
fi
export QT_QPA_PLATFORM=offscreen
# The tests set TSAN_OPTIONS themselves (halt_on_error=1, the suppressions).
cd "$build"
ctest --output-on-failure --timeout 300 -R '^test_pxl_soundfield_(simulation|tsanhandovers)$'
