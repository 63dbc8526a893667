#!/usr/bin/env bash
# A time-boxed fuzz of the whole report: tests/fuzz/run.sh SECONDS
#
# Builds the libFuzzer target with clang (ASan + UBSan) in build/fuzz, seeds it with
# the seed images of tests/fuzz/seeds.cpp, the authored IFO files and the regression
# corpus, and fuzzes for SECONDS.
# Exits non-zero on any finding (crash, sanitizer report, leak, timeout, a single
# allocation above the malloc limit); the inputs that caused it are written to
# build/fuzz/findings/. The corpus the run grew stays in build/fuzz/corpus/ for the
# next run. libFuzzer's output is also kept in build/fuzz/fuzzer.log; the last line
# printed sums the run up: executions, time, seeds and findings.
#
# Needs: cmake, ninja, clang (clang++ and the libFuzzer runtime), GoogleTest.
# Environment: JOBS (build parallelism), AUTHORED_DIR (default tests/authored),
# WORK_DIR (seeds, corpus and findings; default build/fuzz), FUZZ_FLAGS (extra
# libFuzzer flags, e.g. -fork=14 for a long campaign).
set -euo pipefail

seconds=${1:?usage: tests/fuzz/run.sh SECONDS}
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=build/fuzz
authored=${AUTHORED_DIR:-tests/authored}

if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DIFO_FUZZ=ON
fi
cmake --build "$build" --target report_fuzzer seed_corpus -j "${JOBS:-$(nproc)}"

work=${WORK_DIR:-$build}
seeds=$work/seeds
corpus=$work/corpus
findings=$work/findings
rm -rf "$seeds" "$findings"
mkdir -p "$seeds" "$corpus" "$findings"
"$build/tests/fuzz/seed_corpus" "$seeds"
# The authored files are copied in at run time, under names that keep them apart.
shopt -s globstar nullglob
for file in "$authored"/**/*.IFO; do
  relative=${file#"$authored"/}
  cp "$file" "$seeds/authored_${relative//\//_}"
done
# The regression corpus of broken files, too.
cp tests/corpus/*.ifo "$seeds/"
shopt -u globstar nullglob
seed_count=$(find "$seeds" -type f | wc -l)
echo "fuzz: $seed_count seeds, $seconds s"

# detect_leaks: a run that leaks is a finding. malloc_limit_mb: no input of 256 KiB may
# ask for a single block of 64 MiB. The target ends a report after 32 KiB of output and
# each view after 4 KiB (a file whose search entries locate their own table prints
# quadratically in its size), so every run is short and one that takes 10 s is a
# finding. max_len: 256 KiB holds tables of up to 254 KiB, grown buffers, lists cut at
# any size and overlapping tables; seeds of that size start the mutations there. A
# max_len of 64 KiB would cut those seeds' tables of 60,000 entries to a quarter.
# entropic_feature_frequency_threshold: libFuzzer's entropic schedule keeps each feature
# seen fewer times than this in a list it searches for every feature of every run; at its
# default of 255 that bookkeeping took a fifth of a 60 s run and all of libFuzzer's
# feature work a third (perf), nearly as much as the target. At 32 it takes a twentieth
# and a ninth, and seven paired runs reached the same coverage.
fuzzer_log=$work/fuzzer.log
read -r -a fuzz_flags <<<"${FUZZ_FLAGS:-}"
set +e
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/fuzz/report_fuzzer" "$corpus" "$seeds" \
    -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=64 -rss_limit_mb=2048 \
    -max_len=262144 -entropic_feature_frequency_threshold=32 -print_final_stats=1 \
    -artifact_prefix="$findings/" \
    "${fuzz_flags[@]}" 2>&1 | tee "$fuzzer_log"
status=${PIPESTATUS[0]}
set -e

# The final statistics give the executions; in fork mode, the last status line does.
executions=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$fuzzer_log" | tail -n 1)
if [[ -z $executions ]]; then
  executions=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$fuzzer_log" | tail -n 1)
fi
found=$(find "$findings" -type f | wc -l)
if [[ $status -ne 0 || $found -ne 0 ]]; then
  echo "fuzz: FAILED (status $status) after ${executions:-?} executions; $found inputs in $findings/:" >&2
  ls -l "$findings" >&2
  exit 1
fi
echo "fuzz: ${executions:-?} executions in $seconds s from $seed_count seeds, no finding"
