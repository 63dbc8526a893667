#!/usr/bin/env bash
# The authored IFO files through the built ifo-report under valgrind memcheck:
# tests/fuzz/valgrind.sh [BINARY]
#
# Fails on any memcheck error, any leak, and when no authored file is found. The
# binary defaults to build/debug/ifo-report (built when missing); a sanitizer build
# cannot run under valgrind.
#
# Needs: valgrind, and cmake, ninja and a C++ compiler to build the default binary.
# Environment: AUTHORED_DIR (default tests/authored).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
binary=${1:-build/debug/ifo-report}
authored=${AUTHORED_DIR:-tests/authored}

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

failed=0
for file in "${files[@]}"; do
  # Status 1 is memcheck's (the tool itself ends with 0 or 255); any status but 0 fails.
  if valgrind --quiet --error-exitcode=1 --leak-check=full \
      --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes \
      "$binary" "$file" >/dev/null; then
    echo "valgrind: clean: $file"
  else
    echo "valgrind: FAILED (status $?): $file" >&2
    failed=1
  fi
done
exit "$failed"
