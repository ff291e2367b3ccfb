#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then builds
# the simulation's tests with ThreadSanitizer and runs them (scripts/tsan.sh).
# First, the files with compiler-specific code are compiled with clang too
# (the fuzz build's compiler), which takes seconds. After the build, the files
# changed since the main branch are compiled one at a time without the
# precompiled header, with GCC and clang (scripts/include_check.py), so that
# neither a unity batch nor the precompiled header hides a missing include.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/clang-check.sh"
bash "$root/scripts/build.sh"
build="${HALCYRA_BUILD_DIR:-$root/build}"
python3 "$root/scripts/include_check.py" --build "$build" --clang
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest -j "$(nproc)" --output-on-failure --timeout 300)
bash "$root/scripts/tsan.sh"
