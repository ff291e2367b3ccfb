#!/usr/bin/env bash
# Builds the scenario tool's view tests with AddressSanitizer (and UBSan) into
# ./build-asan and runs them there: plot items, movers and computations that
# end while their views and objects are being destroyed. Leak reports are off:
# Debian's Qt keeps its global objects until exit.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
build="${HALCYRA_ASAN_BUILD_DIR:-$root/build-asan}"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DHALCYRA_UNITY="${HALCYRA_UNITY:-ON}" \
  -DHALCYRA_BUILD_BENCH=OFF \
  -DHALCYRA_ASAN=ON
cmake --build "$build" -j "${HALCYRA_JOBS:-$(nproc)}" --target tests_gui_scenario
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --timeout 900 -R "${HALCYRA_ASAN_TESTS:-^test_gui_venue|^test_gui_simulationvenue}"
