#!/usr/bin/env bash
# A long fuzz campaign (not part of CI): builds the fuzz targets, runs each for MINUTES on its seeds
# plus a corpus kept between runs in build/fuzz/corpus/<target>, and prints per target the runs,
# executions per second, coverage and every finding with its reproducer.
# Usage: scripts/fuzz-long.sh [MINUTES] [TARGET...]   (targets without the fuzz_ prefix; default all)
# Environment: ORVIK_FUZZ_JOBS  targets run at once (default half the cores),
#              ORVIK_FUZZ_NICE  niceness of the fuzzers (default 10),
#              ORVIK_FUZZ_SLOW  seconds one input may take before it counts as a slow finding (default 2),
#              ORVIK_FUZZ_BUILD 0 to skip the build,
#              ORVIK_FUZZ_BINS  the folder of fuzz_<target> programs (default the build's; ./test.sh's
#                               checked build has them in build/asan/fuzz/libfuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

minutes=${1:-10}
[[ $# -gt 0 ]] && shift
[[ "$minutes" =~ ^[0-9]+$ && "$minutes" -gt 0 ]] || { echo "usage: $0 [MINUTES] [TARGET...]" >&2; exit 2; }
cores=$(nproc)
jobs=${ORVIK_FUZZ_JOBS:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}
niceness=${ORVIK_FUZZ_NICE:-10}
slow=${ORVIK_FUZZ_SLOW:-2}
# A target that keeps crashing is stopped after this many crashes: they are likely one fault.
# Slow inputs are listed but neither stop nor restart the fuzzer.
max_crashes=5

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# The sanitizer options of ./test.sh.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

build=build/fuzz
if [[ "${ORVIK_FUZZ_BUILD:-1}" != 0 ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$build" -j "$jobs" --target fuzz_all
fi

bins=${ORVIK_FUZZ_BINS:-$build/fuzz}
targets=("$@")
if ((${#targets[@]} == 0)); then
  for bin in "$bins"/fuzz_*; do
    [[ -x "$bin" ]] && targets+=("${bin##*/fuzz_}")
  done
fi
for name in "${targets[@]}"; do
  [[ -x "$bins/fuzz_$name" ]] || { echo "no fuzz target $name" >&2; exit 2; }
done

run_dir=$build/long
rm -rf "$run_dir"
mkdir -p "$run_dir"

# Fuzzes one target for the whole time; after a finding it starts again on the grown corpus.
# Writes "<target> <runs> <exec/s> <cov> <features> <corpus> <findings>" to <target>.stats and one
# "<file> <summary>" line per finding to <target>.findings.
fuzz_target() {
  local name=$1 bin=$bins/fuzz_$1 corpus=$build/corpus/$1 found=$run_dir/findings/$1
  local log=$run_dir/$name.log
  local deadline=$((SECONDS + minutes * 60)) started=$SECONDS runs=0 findings=0 crashes=0 cov=0 ft=0 round=0
  local seeds=() r line file summary
  [[ -d fuzz/corpus/$name ]] && seeds=("fuzz/corpus/$name")
  mkdir -p "$corpus" "$found"
  : >"$run_dir/$name.findings"
  while ((SECONDS < deadline - 1 && crashes < max_crashes)); do
    round=$((round + 1))
    nice -n "$niceness" "$bin" -max_total_time=$((deadline - SECONDS)) -rss_limit_mb=2048 -timeout=10 \
      -report_slow_units="$slow" -print_final_stats=1 -artifact_prefix="$found/" \
      "$corpus" "${seeds[@]}" >"$log.$round" 2>&1 || true
    r=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log.$round" | tail -n 1)
    runs=$((runs + ${r:-0}))
    line=$(grep -E '^#[0-9]+.*cov: [0-9]+' "$log.$round" | tail -n 1 || true)
    if [[ -n "$line" ]]; then
      cov=$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$line")
      ft=$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$line")
    fi
    summary=$(grep -h -m1 -E '^SUMMARY|^==[0-9]+== ERROR: libFuzzer|runtime error' "$log.$round" || true)
    # Every unit libFuzzer wrote this round (a crash on a seed is written again under its old name).
    local new=0
    while read -r file; do
      [[ -n "$file" ]] || continue
      findings=$((findings + 1))
      case ${file##*/} in
        slow-unit-*) echo "$file slow input (over ${slow}s)" ;;
        *) new=$((new + 1)); echo "$file ${summary:-see $log.$round}" ;;
      esac >>"$run_dir/$name.findings"
    done < <(sed -n 's/.*Test unit written to //p' "$log.$round" | sort -u)
    crashes=$((crashes + new))
    # A run that ended early without a crash (a broken build, a crash at start) is not retried.
    if ((new == 0 && SECONDS < deadline - 5)); then
      echo "fuzz_$name stopped early: see $log.$round" >>"$run_dir/$name.findings"
      break
    fi
  done
  local elapsed=$((SECONDS - started))
  echo "$name $runs $((runs / (elapsed > 0 ? elapsed : 1))) $cov $ft $(find "$corpus" -type f | wc -l) $findings" \
    >"$run_dir/$name.stats"
}

echo "fuzzing ${#targets[@]} targets for $minutes min each, $jobs at a time (nice $niceness)"
running=0
for name in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  echo "  start $name"
  fuzz_target "$name" &
  running=$((running + 1))
done
wait || true

echo
printf '%-18s %12s %9s %7s %8s %8s %9s\n' target runs exec/s cov features corpus findings
total=0
for name in "${targets[@]}"; do
  read -r _ runs rate cov ft corp n <"$run_dir/$name.stats" || { echo "$name: no figures"; continue; }
  printf '%-18s %12s %9s %7s %8s %8s %9s\n' "$name" "$runs" "$rate" "$cov" "$ft" "$corp" "$n"
  total=$((total + n))
  ((rate < 100)) && echo "  (under 100 exec/s: a slow target hides faults)"
done

echo
for name in "${targets[@]}"; do
  while read -r file summary; do
    echo "$name: $summary"
    [[ -f "$file" ]] || continue
    echo "    reproduce: $bins/fuzz_$name $file"
    # A slow input on a busy machine may only have waited for a core: timed once more alone.
    [[ ${file##*/} == slow-unit-* ]] &&
      echo "    again: $("$bins/fuzz_$name" -runs=1 "$file" 2>&1 | sed -n 's/^Executed .* in //p')"
  done <"$run_dir/$name.findings"
done
echo "findings stay in $run_dir/findings/<target>/ until the next campaign; copy each to"
echo "fuzz/corpus/<target>/ once mended so that ctest replays it"
((total == 0)) || exit 1
