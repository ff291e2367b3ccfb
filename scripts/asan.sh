#!/usr/bin/env bash
# Builds the scenario tool's view tests with AddressSanitizer (and UBSan) into
# ./build-asan and runs them there: plot items, movers and computations that
# end while their views and objects are being destroyed, and the device
# manager and library upload tests that destroy device objects (UBSan's vptr
# check finds a dying object used as its derived type). Leak reports are off:
# Debian's Qt keeps its global objects until exit.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/sanitizer_build.sh"
build="${HALCYRA_ASAN_BUILD_DIR:-$root/build-asan}"
for target in ${HALCYRA_ASAN_TARGETS:-tests_gui_scenario tests_pxl_devicemanager tests_pxl_libraries}; do
  sanitizer_build "$build" HALCYRA_ASAN "$target"
done
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --timeout 900 -R \
  "${HALCYRA_ASAN_TESTS:-^test_gui_venue|^test_gui_simulationvenue|^test_pxl_devicemanager$|^test_pxl_devicelibupload$|^test_gui_readonlylibdialogs$}"
