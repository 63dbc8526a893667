#!/usr/bin/env bash
# One step of `make check`, quietly: tools/check.sh STEP
#
#   test           the CTest suite in the plain Debug build (build/debug), after building
#                  the Release executable (build/release) as `make run` does
#   test-sanitize  the CTest suite under ASan + UBSan with leak checking (build/sanitize)
#   fuzz-smoke     tests/fuzz/run.sh for FUZZ_SECONDS (default 60)
#   fuzz-images    tests/fuzz/run_images.sh, disc images, for FUZZ_SECONDS
#   valgrind       tests/fuzz/valgrind.sh on the Debug build's ifo-report
#
# Everything the step prints, its build included, goes to build/logs/STEP.log; the
# terminal gets one line: what ran and what it found. A failing step prints the end of
# its log instead (for a failed build, its first error) and exits 1.
# Environment: JOBS (parallelism; default the number of processors), FUZZ_SECONDS.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

step=${1:?usage: tools/check.sh test|test-sanitize|fuzz-smoke|fuzz-images|valgrind}
jobs=${JOBS:-$(nproc)}
log=build/logs/$step.log
mkdir -p build/logs
: >"$log"

# Long lines (libFuzzer's) are cut on the terminal; the log keeps them whole.
show() {
  cut -c 1-300 | sed 's/^/  /'
}

fail() {
  if grep -q '^FAILED: ' "$log"; then
    echo "$step: FAILED: $1; the first error in $log:"
    sed -n '/^FAILED: /,$p' "$log" | head -n 60 | show
  else
    echo "$step: FAILED: $1; the end of $log:"
    tail -n 40 "$log" | show
  fi
  exit 1
}

# Runs a command with its output appended to the log.
logged() {
  echo "\$ $*" >>"$log"
  "$@" >>"$log" 2>&1 </dev/null
}

# build DIR TARGET CMAKE-FLAGS...: configures DIR when needed and builds TARGET (all).
build() {
  local dir=$1 target=$2
  shift 2
  if [[ ! -f $dir/build.ninja ]]; then
    logged cmake -S . -B "$dir" -G Ninja -Wno-dev "$@" || fail "configuring $dir failed"
  fi
  logged cmake --build "$dir" --target "$target" -j "$jobs" || fail "building $dir failed"
}

# ctest's summary: "100% tests passed, 0 tests failed out of 311".
run_ctest() {
  local dir=$1 what=$2 summary total failed
  logged ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
  local status=$?
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  if [[ $status -ne 0 || -z $summary ]]; then
    if [[ -n $summary ]]; then
      fail "$failed of $total tests failed"
    fi
    fail "ctest ended with status $status"
  fi
  echo "$step: $((total - failed)) tests passed $what (log: $log)"
}

case $step in
  test)
    build build/debug all -DCMAKE_BUILD_TYPE=Debug
    # The executable `make run` and `make install` build: optimised, GCC warns of more
    # (and its warnings are errors), so it must build too.
    build build/release ifo-report -DCMAKE_BUILD_TYPE=Release -DIFO_BUILD_TESTS=OFF
    run_ctest build/debug "in the plain Debug build"
    ;;
  test-sanitize)
    build build/sanitize all -DCMAKE_BUILD_TYPE=Debug -DIFO_SANITIZE=ON
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run_ctest build/sanitize "under ASan + UBSan"
    ;;
  fuzz-smoke)
    # The script ends with its own summary line.
    JOBS=$jobs logged tests/fuzz/run.sh "${FUZZ_SECONDS:-60}" || fail "the fuzz run failed"
    echo "$step: $(tail -n 1 "$log" | sed 's/^fuzz: //') (log: $log)"
    ;;
  fuzz-images)
    JOBS=$jobs logged tests/fuzz/run_images.sh "${FUZZ_SECONDS:-60}" || fail "the fuzz run failed"
    echo "$step: $(tail -n 1 "$log" | sed 's/^fuzz images: //') (log: $log)"
    ;;
  valgrind)
    build build/debug ifo-report -DCMAKE_BUILD_TYPE=Debug
    logged tests/fuzz/valgrind.sh build/debug/ifo-report || fail "memcheck failed"
    echo "$step: $(tail -n 1 "$log" | sed 's/^valgrind: //') (log: $log)"
    ;;
  *)
    echo "tools/check.sh: no step '$step'" >&2
    exit 2
    ;;
esac
