# shellcheck shell=bash
# Runs in pairs, for bench/run.sh and bench/run-wine.sh.
#
#   pairs NAME COUNT PROGRAM ARGS...
#
# COUNT runs of ours and of the reference (bench_PROGRAM and reference_PROGRAM in $bin, with
# $ext after the name, started through the command in the array $runner), one right after the
# other, who goes first alternating. Each run's lines key=value go into $results/NAME/ours.I and
# .../ref.I, with the run's wall-clock as wall_ns; its chatter to $log. A run that fails is said
# so in NAME/failed and on stderr, and the report lists it.
pairs() {
  local name=$1 count=$2 program=$3
  shift 3
  mkdir -p "$results/$name"
  local i who exe start rc order
  for ((i = 1; i <= count; i++)); do
    if ((i % 2)); then order=(ours ref); else order=(ref ours); fi
    for who in "${order[@]}"; do
      exe=$bin/bench_$program$ext
      [ "$who" = ref ] && exe=$bin/reference_$program$ext
      rc=0
      start=$(date +%s%N)
      "${runner[@]}" "$exe" "$@" >"$results/$name/$who.$i" 2>>"$log" || rc=$?
      echo "wall_ns=$(($(date +%s%N) - start))" >>"$results/$name/$who.$i"
      if [ $rc -ne 0 ]; then
        echo "$who run $i: exit status $rc" >>"$results/$name/failed"
        echo "$name: $who run $i failed (exit status $rc); see $log" >&2
      fi
    done
  done
}
