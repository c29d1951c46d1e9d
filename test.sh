#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz
# targets over the same objects; runs each fuzz target briefly on its seeds, the thread code under
# ThreadSanitizer, then every test under ctest.
# Usage: ./test.sh [--no-fuzz] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
jobs=$(nproc)

run_fuzz=1
if [[ "${1:-}" == "--no-fuzz" ]]; then run_fuzz=0; shift; fi

# phase NAME: the time since the previous phase ended, for the README's table of CI's phases.
phase_started=$SECONDS
phase() {
  echo "[ci] $1: $((SECONDS - phase_started)) s"
  phase_started=$SECONDS
}

scripts/install-deps.sh

# Compiler cache hits across clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# The checked builds precompile common headers; the cache may reuse such objects only when told.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

# One clang build serves the tests and the fuzzers: the engine's libraries carry the fuzzers'
# coverage, and the libFuzzer programs land in build/asan/fuzz/libfuzzer/.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVIK_SANITIZE=ON -DORVIK_FUZZ_TARGETS=ON -DORVIK_PCH=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build/asan -j "$jobs"
phase "packages, configure and sanitizer build"

# fuzz_smoke NAME: one fuzz target for a few seconds on its seeds, then its slow seeds once each.
fuzz_smoke() {
  local name=$1 bin=build/asan/fuzz/libfuzzer/fuzz_$1 work
  work=$(mktemp -d)
  [[ -d fuzz/corpus/$name ]] && cp -r "fuzz/corpus/$name/." "$work/"
  echo "fuzzing $name for ${fuzz_seconds}s"
  "$bin" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=600 -print_final_stats=0 \
    -artifact_prefix="build/asan/fuzz/crash-$name-" "$work" >"build/asan/fuzz/$name.log" 2>&1 \
    || { tail -n 40 "build/asan/fuzz/$name.log"; echo "fuzz target $name failed"; rm -rf "$work"; return 1; }
  rm -rf "$work"
  if [[ -d fuzz/slow_seeds/$name ]]; then
    "$bin" -rss_limit_mb=2048 -timeout=600 -artifact_prefix="build/asan/fuzz/crash-$name-" fuzz/slow_seeds/$name/* \
      >"build/asan/fuzz/$name-slow.log" 2>&1 \
      || { tail -n 40 "build/asan/fuzz/$name-slow.log"; echo "slow seeds of $name failed"; return 1; }
  fi
}

if ((run_fuzz)); then
  fuzz_seconds=${ORVIK_FUZZ_SECONDS:-5}
  # The per-input limit catches hangs, not slowness. Seeds that take long each (the hostile render
  # files that spend a whole render budget) live in fuzz/slow_seeds/<name>: they run once on their
  # own, so that the search is not held up by them. One target per core at a time: each is a single
  # process, and one after the other they left all cores but one idle.
  failed=0 running=0
  for bin in build/asan/fuzz/libfuzzer/fuzz_*; do
    [[ -x "$bin" ]] || continue
    if ((running >= jobs)); then
      wait -n || failed=1
      running=$((running - 1))
    fi
    fuzz_smoke "${bin##*/fuzz_}" &
    running=$((running + 1))
  done
  while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
  done
  ((failed == 0)) || exit 1
  phase "fuzz smoke"
fi

# The plain-C++ thread code once more under ThreadSanitizer.
scripts/tsan-threads.sh
phase "ThreadSanitizer build and run"

# ctest prints its own total time; its summary stays the run's last lines.
cd build/asan
ctest --output-on-failure -j "$jobs" "$@"
