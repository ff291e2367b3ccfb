# shellcheck shell=bash
# Sourced by scripts/fuzz.sh and scripts/fuzz-campaign.sh (which set $root
# and $build): the settings a fuzz target runs under, the same for a run, a
# campaign and the replay of one input.

# A single input that takes longer than this many seconds is a finding too
# (libFuzzer's own limit is 20 minutes).
fuzz_timeout=25

# UBSan stops at its first report (the crash leaves the input behind), apart
# from the reports listed as harmless in the suppressions file. The build's
# checks recover, so without this a report is printed and the target carries
# on and exits 0.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/support/fuzz/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/support/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Targets that reach the windows' layer draw into memory.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# Targets that write each input to a file (scenario and project files,
# definition archives, measurement files) open, commit and sync it there:
# in memory that takes a fraction of the time a disk takes.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

# The executable of fuzz target $1 in the fuzz build.
fuzz_executable() {
  find "$build" -type f -name "$1" -perm -u+x | head -n 1
}
