#!/usr/bin/env bash
# A time-boxed fuzz of disc images: tests/fuzz/run_images.sh SECONDS
#
# Builds the disc image fuzzer with clang (ASan + UBSan) in build/fuzz, seeds it with
# small UDF images that genisoimage makes from the authored fixtures (its plain UDF mode,
# each information file with its .BUP beside it) and hostile images edited from one of
# them (tests/fuzz/hostile_seeds.cpp), written as the fuzzer's sector records, and
# fuzzes for SECONDS. The fuzzer mutates the images' descriptors and information
# files alike. Findings go to build/fuzz/image-findings/, the grown corpus stays in
# build/fuzz/image-corpus/, libFuzzer's output in build/fuzz/image-fuzzer.log.
#
# Needs what tests/fuzz/run.sh needs, and genisoimage.
# Environment: JOBS, AUTHORED_DIR, WORK_DIR, FUZZ_FLAGS, as for tests/fuzz/run.sh.
set -euo pipefail

seconds=${1:?usage: tests/fuzz/run_images.sh SECONDS}
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=build/fuzz
authored=${AUTHORED_DIR:-tests/authored}

if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DIFO_FUZZ=ON
fi
cmake --build "$build" --target disc_image_fuzzer image_seed hostile_seeds -j "${JOBS:-$(nproc)}"

work=${WORK_DIR:-$build}
seeds=$work/image-seeds
corpus=$work/image-corpus
findings=$work/image-findings
trees=$work/image-trees
rm -rf "$seeds" "$findings" "$trees"
mkdir -p "$seeds" "$corpus" "$findings" "$trees"
for folder in "$authored"/*/; do
  name=$(basename "$folder")
  for spelling in upper lower; do
    tree=$trees/$name-$spelling
    videots=$tree/VIDEO_TS
    [[ $spelling == lower ]] && videots=$tree/video_ts
    mkdir -p "$videots"
    for file in "$folder"*.IFO; do
      base=$(basename "$file" .IFO)
      [[ $spelling == lower ]] && base=${base,,}
      extension=IFO backup=BUP
      [[ $spelling == lower ]] && extension=ifo backup=bup
      cp "$file" "$videots/$base.$extension"
      cp "$file" "$videots/$base.$backup"
    done
    genisoimage -udf -quiet -no-pad -V "$name" -o "$trees/$name-$spelling.iso" "$tree"
    "$build/tests/fuzz/image_seed" "$trees/$name-$spelling.iso" "$seeds/$name-$spelling"
  done
done
rm -rf "$trees"
# Hostile images edited from one of them: descriptor chains that point back at
# themselves, a file entry or directory a gigabyte long (a small input standing for a
# sparse image), a directory of 2,000,000 entries, a flood of empty descriptors.
"$build/tests/fuzz/hostile_seeds" "$seeds"
seed_count=$(find "$seeds" -type f | wc -l)
echo "fuzz images: $seed_count seeds, $seconds s"

# As tests/fuzz/run.sh; max_len holds the largest seed (about 60 sectors of 2 KiB).
# malloc_limit_mb: the UDF library allocates some buffers as large as a descriptor
# claims (up to 4 GiB) and fills them only as far as the image holds good blocks, so the
# pages stay untouched (docs/fuzzing.md); rss_limit_mb is the check that counts.
fuzzer_log=$work/image-fuzzer.log
read -r -a fuzz_flags <<<"${FUZZ_FLAGS:-}"
set +e
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/fuzz/disc_image_fuzzer" "$corpus" "$seeds" \
    -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=4200 -rss_limit_mb=2048 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix="$findings/" \
    "${fuzz_flags[@]}" 2>&1 | tee "$fuzzer_log"
status=${PIPESTATUS[0]}
set -e

executions=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$fuzzer_log" | tail -n 1)
if [[ -z $executions ]]; then
  executions=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$fuzzer_log" | tail -n 1)
fi
found=$(find "$findings" -type f | wc -l)
if [[ $status -ne 0 || $found -ne 0 ]]; then
  echo "fuzz images: FAILED (status $status) after ${executions:-?} executions; $found inputs in $findings/:" >&2
  ls -l "$findings" >&2
  exit 1
fi
echo "fuzz images: ${executions:-?} executions in $seconds s from $seed_count seeds, no finding"
