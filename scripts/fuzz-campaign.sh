#!/usr/bin/env bash
# Builds the fuzz targets (scripts/fuzz.sh --build) and fuzzes each in turn,
# several at a time, at the lowest priority, then prints a table of
# executions, executions per second, final coverage and findings.
#   bash scripts/fuzz-campaign.sh [-j PARALLEL] [-t SECONDS] [-a] [-n] [TARGET[=SECONDS] ...]
# Without targets, every fuzz target runs for SECONDS (600); a target given
# as NAME=SECONDS runs that long. With -a every target runs, those named
# first and for their own time. PARALLEL (3) targets run at a time. Each
# run starts from the target's seed corpus and the corpus of earlier runs
# (build-fuzz/corpus/TARGET) and stops at its first crash, leak, time-out or
# sanitizer report; its log and any finding's input are kept in
# build-fuzz/campaign/ (TARGET.log, TARGET-crash-*, TARGET-leak-*,
# TARGET-timeout-*). The table is build-fuzz/campaign/summary.tsv. -n runs
# the targets as they are built, without building them first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
parallel=3
seconds=600
build_first=1
all=0
while getopts "j:t:an" opt; do
  case $opt in
    j) parallel=$OPTARG ;;
    t) seconds=$OPTARG ;;
    a) all=1 ;;
    n) build_first=0 ;;
    *) echo "usage: fuzz-campaign.sh [-j PARALLEL] [-t SECONDS] [-a] [-n] [TARGET[=SECONDS] ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

names=()
for arg in "$@"; do names+=("${arg%%=*}"); done
if [ $build_first -eq 1 ]; then
  if [ $all -eq 1 ]; then bash "$root/scripts/fuzz.sh" --build; else bash "$root/scripts/fuzz.sh" --build "${names[@]}"; fi
fi
runs=("$@")
if [ $# -eq 0 ] || [ $all -eq 1 ]; then
  while read -r target; do
    [[ " ${names[*]} " == *" $target "* ]] || runs+=("$target")
  done < "$build/fuzz-targets.txt"
fi

out="${HALCYRA_FUZZ_CAMPAIGN:-$build/campaign}"
mkdir -p "$out"
# shellcheck source=scripts/fuzz-env.sh
. "$root/scripts/fuzz-env.sh"

run_one() {
  local target=$1 time=$2
  local exe seeds
  exe=$(fuzz_executable "$target")
  seeds=$(cat "$build/fuzz-corpus-$target.txt" 2>/dev/null || true)
  mkdir -p "$build/corpus/$target"
  (cd "$out" && nice -n 19 "$exe" -max_total_time="$time" -timeout="$fuzz_timeout" -print_final_stats=1 \
     -artifact_prefix="$out/$target-" "$build/corpus/$target" ${seeds:+"$seeds"} >"$out/$target.log" 2>&1) || true
}

for run in "${runs[@]}"; do
  target=${run%%=*}
  time=$seconds
  [ "$run" != "$target" ] && time=${run#*=}
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "$(date -u +%H:%M:%S) $target for ${time}s"
  run_one "$target" "$time" &
done
wait

summary="$out/summary.tsv"
printf 'target\texecutions\texec/s\tcov\tft\tfindings\n' > "$summary"
for run in "${runs[@]}"; do
  target=${run%%=*}
  log="$out/$target.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  persec=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$( (grep -ao 'cov: [0-9]*' "$log" || true) | tail -n 1 | cut -d' ' -f2)
  ft=$( (grep -ao 'ft: [0-9]*' "$log" || true) | tail -n 1 | cut -d' ' -f2)
  findings=$( (ls "$out/$target"-{crash,leak,timeout,oom,slow-unit}-* 2>/dev/null || true) | xargs -r -n1 basename | tr '\n' ' ')
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$target" "${execs:-?}" "${persec:-?}" "${cov:-?}" "${ft:-?}" "${findings:-none}" >> "$summary"
done
column -t -s $'\t' "$summary"
