#!/usr/bin/env bash
# Configures and builds the project into ./build with Ninja and ccache: every
# target, or the targets named as arguments (scripts/run.sh: only the program).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The compiler cache lives outside the clone; the base dir makes a fresh clone
# in another folder hit the same entries.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"

build="${HALCYRA_BUILD_DIR:-$root/build}"
# Unity builds (HALCYRA_UNITY=OFF in the environment compiles one file at a time).
# HALCYRA_BENCH_IN_ALL=OFF leaves the benchmarks to the target "benchmarks".
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="${HALCYRA_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DHALCYRA_UNITY="${HALCYRA_UNITY:-ON}" \
  -DHALCYRA_BENCH_IN_ALL="${HALCYRA_BENCH_IN_ALL:-ON}"
cmake --build "$build" -j "${HALCYRA_JOBS:-$(nproc)}" ${1:+--target "$@"}
