#!/usr/bin/env bash
# Installs what is missing, builds the program (only the program: the tests
# and benchmarks are built by scripts/test.sh) and starts it; further
# arguments go to the program (for example: bash scripts/run.sh --log=console).
# Without a display it runs under Xvfb, or set QT_QPA_PLATFORM=offscreen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" halcyra
build="${HALCYRA_BUILD_DIR:-$root/build}"
program="$build/app/halcyra"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: starting the program under Xvfb" >&2
  exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
