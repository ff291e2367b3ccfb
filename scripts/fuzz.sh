#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan into
# build-fuzz (sanitizers on every library) and runs one of them.
#   bash scripts/fuzz.sh TARGET [SECONDS]   build TARGET, fuzz it for SECONDS (60)
#   bash scripts/fuzz.sh --build [TARGET..] build the targets named, or all of them
#   bash scripts/fuzz.sh --replay TARGET FILE build TARGET and run it on FILE once
# A run starts from the target's seed corpus and keeps what it finds new in
# build-fuzz/corpus/TARGET. A crash, a leak, an undefined-behaviour report or
# an input that takes more than 25 seconds ends the run and leaves the input
# as build-fuzz/corpus/crash-* (or leak-*, timeout-*). A replay runs under
# the same settings (scripts/fuzz-env.sh) and exits non-zero on such a report.
# HALCYRA_JOBS sets the build's jobs; scripts/fuzz-campaign.sh runs them all.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

configure() {
  bash "$root/scripts/deps.sh"
  if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get install -y -qq clang libclang-rt-14-dev
  fi
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  # -O1: several times the executions per second of an unoptimised build,
  # with assertions and the sanitizers' reports intact.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DHALCYRA_BUILD_FUZZ=ON -DHALCYRA_BUILD_TESTS=ON -DHALCYRA_BUILD_BENCH=OFF -DHALCYRA_UNITY="${HALCYRA_UNITY:-ON}" \
    -DCMAKE_CXX_FLAGS="-O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fsanitize=fuzzer-no-link -fsanitize-ignorelist=$root/tests/support/fuzz/ubsan-ignore.txt" >/dev/null
}

build_targets() {
  configure
  if [ $# -eq 0 ]; then
    mapfile -t targets < "$build/fuzz-targets.txt"
    set -- "${targets[@]}"
  fi
  cmake --build "$build" --target "$@" -j "${HALCYRA_JOBS:-$(nproc)}"
}

if [ "${1:-}" = "--build" ]; then
  shift
  build_targets "$@"
  exit 0
fi

usage="usage: fuzz.sh TARGET [SECONDS] | fuzz.sh --build [TARGET...] | fuzz.sh --replay TARGET FILE"
if [ "${1:-}" = "--replay" ]; then
  target="${2:?$usage}"
  input="$(realpath -e "${3:?$usage}")"
  build_targets "$target"
  # shellcheck source=scripts/fuzz-env.sh
  . "$root/scripts/fuzz-env.sh"
  mkdir -p "$build/corpus"
  cd "$build/corpus"
  exec "$(fuzz_executable "$target")" -timeout="$fuzz_timeout" "$input"
fi

target="${1:?$usage}"
seconds="${2:-60}"
build_targets "$target"
work="$build/corpus/$target"
mkdir -p "$work"
seed_dir=$(cat "$build/fuzz-corpus-$target.txt" 2>/dev/null || true)
# shellcheck source=scripts/fuzz-env.sh
. "$root/scripts/fuzz-env.sh"
exe=$(fuzz_executable "$target")
cd "$work/.."
"$exe" -max_total_time="$seconds" -timeout="$fuzz_timeout" "$work" ${seed_dir:+"$seed_dir"}
