#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then builds
# the simulation's tests with ThreadSanitizer and runs them (scripts/tsan.sh).
# First, the files with compiler-specific code are compiled with clang too
# (the fuzz build's compiler), which takes seconds, and the project is
# configured (not built) as the subdirectory of a three-line outer project.
# After the build, the files changed since the base recorded in
# scripts/include_check_base, and every file whose includes reach one of them,
# are compiled one at a time without the precompiled header, with GCC and
# clang (scripts/include_check.py), so that neither a unity batch nor the
# precompiled header hides a missing include.
#
# The benchmarks (built, not run) and the ThreadSanitizer build are compiled
# beside the include check and the test run, at the lowest priority: many
# tests wait on the clock or on the loopback network and leave cores idle,
# which those builds take without slowing the tests. Their output goes to
# build/background-builds.log, printed after the test run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/clang-check.sh"
# The project as a subdirectory of another project, as a packager or a larger
# build adds it: configured only (the program alone), in a folder of its own.
outer="$(mktemp -d)"
printf 'cmake_minimum_required(VERSION 3.18)\nproject(Outer LANGUAGES CXX)\nadd_subdirectory("%s" halcyra)\n' \
  "$root" > "$outer/CMakeLists.txt"
if ! cmake -S "$outer" -B "$outer/build" -G Ninja -DHALCYRA_PROGRAM_ONLY=ON > "$outer/configure.log" 2>&1; then
  cat "$outer/configure.log" >&2
  echo "The project does not configure as a subdirectory of another project." >&2
  rm -rf "$outer"
  exit 1
fi
rm -rf "$outer"
HALCYRA_BENCH_IN_ALL=OFF bash "$root/scripts/build.sh"
build="${HALCYRA_BUILD_DIR:-$root/build}"
jobs="${HALCYRA_JOBS:-$(nproc)}"

background_log="$build/background-builds.log"
# A session of its own, so that an early stop can end the whole group. Where
# the kernel shares the processors between sessions first (autogroups, on in
# Debian's kernels), a nice value counts only inside its own session, and the
# builds' session would get half of the processors whatever its nice value:
# the session's own nice value is set too.
# shellcheck disable=SC2016 # the inner script reads its own arguments
setsid -w nice -n 19 bash -c '
  set -euo pipefail
  if [[ -w /proc/self/autogroup ]]; then
    echo 19 > /proc/self/autogroup || true
  fi
  cmake --build "$1" -j "$2" --target benchmarks
  bash "$3/scripts/tsan.sh" --build-only
' background-builds "$build" "$jobs" "$root" > "$background_log" 2>&1 &
background=$!
stop_background() {
  kill -- "-$background" 2>/dev/null || true
}
trap stop_background EXIT

python3 "$root/scripts/include_check.py" --build "$build" --clang
export QT_QPA_PLATFORM=offscreen
suite=0
(cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 300) || suite=$?

built=0
wait "$background" || built=$?
trap - EXIT
echo "== The benchmarks and the ThreadSanitizer build (built beside the tests) =="
cat "$background_log"
if (( suite != 0 )); then
  echo "The test run failed." >&2
  exit "$suite"
fi
if (( built != 0 )); then
  echo "The benchmarks or the ThreadSanitizer build failed." >&2
  exit "$built"
fi
bash "$root/scripts/tsan.sh"
