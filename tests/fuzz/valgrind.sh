#!/usr/bin/env bash
# The authored IFO files and the broken files of the regression corpus (all but those cut
# at a budget of their own) through the built ifo-report under valgrind memcheck:
# tests/fuzz/valgrind.sh [BINARY]
#
# Fails on any memcheck error, any leak, any exit status but 0 (no file of either set
# fails to open), and when no authored file is found. The last line printed counts the
# files found clean. The binary defaults to build/debug/ifo-report (built when
# missing); a sanitizer build cannot run under valgrind.
#
# Needs: valgrind, and cmake, ninja and a C++ compiler to build the default binary.
# Environment: AUTHORED_DIR (default tests/authored), CORPUS_DIR (default tests/corpus),
# JOBS (files checked at once; default the number of processors).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
binary=${1:-build/debug/ifo-report}
authored=${AUTHORED_DIR:-tests/authored}
corpus=${CORPUS_DIR:-tests/corpus}

if [[ $# -eq 0 ]]; then
  if [[ ! -f build/debug/build.ninja ]]; then
    cmake -S . -B build/debug -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Debug
  fi
  cmake --build build/debug --target ifo-report
fi

shopt -s globstar nullglob
files=("$authored"/**/*.IFO)
shopt -u globstar nullglob
if [[ ${#files[@]} -eq 0 ]]; then
  echo "valgrind: no IFO file under $authored" >&2
  exit 1
fi
shopt -s nullglob
for file in "$corpus"/*.ifo; do
  # A file with a budget of its own prints up to the tool's whole budget of 256 MiB,
  # minutes under memcheck; the sanitizer build replays it with its own budget.
  if [[ ! -f ${file%.ifo}.budget ]]; then
    files+=("$file")
  fi
done
shopt -u nullglob

# One file; memcheck's own messages go to standard error, the tool's diagnostics (the
# broken files have theirs) are dropped. Status 1 is memcheck's (the tool itself ends
# with 0 or 255); any status but 0 fails.
check_one() {
  if valgrind --quiet --error-exitcode=1 --leak-check=full \
      --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes --log-fd=3 \
      "$binary" "$1" 3>&2 >/dev/null 2>/dev/null; then
    echo "valgrind: clean: $1"
  else
    echo "valgrind: FAILED (status $?): $1" >&2
    return 1
  fi
}

# JOBS files at a time.
jobs=${JOBS:-$(nproc)}
failed=0
running=()
for file in "${files[@]}"; do
  check_one "$file" &
  running+=("$!")
  if [[ ${#running[@]} -ge $jobs ]]; then
    wait "${running[0]}" || failed=$((failed + 1))
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do
  wait "$pid" || failed=$((failed + 1))
done
if [[ $failed -ne 0 ]]; then
  echo "valgrind: FAILED: $failed of ${#files[@]} files" >&2
  exit 1
fi
echo "valgrind: memcheck found all ${#files[@]} files clean"
