#!/usr/bin/env bash
# What tools/packages.sh tells a user who is not root: tests/packages_test.sh PACKAGES_SH
#
# The script runs on a copy of itself beside a list of its own, with stand-ins for
# dpkg-query (the packages named in $MISSING are not installed), id (not root) and, in
# some cases, sudo; the PATH holds nothing else but dirname, so no case can reach apt-get.
set -uo pipefail

script=${1:?usage: tests/packages_test.sh PACKAGES_SH}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/tools" "$work/bin" "$work/bin-sudo"
cp "$script" "$work/tree/tools/packages.sh"
cat >"$work/tree/tools/packages.txt" <<'EOF'
# a comment, then a blank line

cmake        run check
ninja-build  run check
clang        check
valgrind     check
EOF
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/bash
package=${!#}
for missing in $MISSING; do
  if [[ $missing == "$package" ]]; then
    echo -n not-installed
    exit 0
  fi
done
echo -n installed
EOF
printf '#!/bin/bash\necho 1000\n' >"$work/bin/id"
printf '#!/bin/bash\nexit 1\n' >"$work/bin-sudo/sudo"
chmod +x "$work/bin/dpkg-query" "$work/bin/id" "$work/bin-sudo/sudo"
ln -s "$(command -v dirname)" "$work/bin/dirname"

failures=0
# check NAME GOAL MISSING SUDO EXPECTED-STATUS EXPECTED-OUTPUT
check() {
  local name=$1 goal=$2 missing=$3 sudo=$4 status=$5 expected=$6 path=$work/bin output actual
  if [[ $sudo == sudo ]]; then
    path=$work/bin-sudo:$path
  fi
  output=$(MISSING=$missing PATH=$path "$BASH" "$work/tree/tools/packages.sh" "$goal" 2>&1)
  actual=$?
  if [[ $actual -ne $status || $output != "$expected" ]]; then
    echo "FAILED: $name: status $actual (expected $status), output:"
    echo "$output"
    echo "expected output:"
    echo "$expected"
    failures=$((failures + 1))
  fi
}

check "nothing missing" check "" sudo 0 ""
check "one missing, sudo there" check "valgrind" sudo 1 \
  "packages: check needs valgrind, which this machine lacks; install it with
  sudo apt-get install valgrind"
check "one missing, no sudo" check "valgrind" none 1 \
  "packages: check needs valgrind, which this machine lacks; install it with
  su -c 'apt-get install valgrind'"
check "several missing, no sudo" check "cmake clang valgrind" none 1 \
  "packages: check needs cmake clang valgrind, which this machine lacks; install them with
  su -c 'apt-get install cmake clang valgrind'"
# clang is missing too, but run does not need it.
check "only the goal's packages" run "ninja-build clang cmake" sudo 1 \
  "packages: run needs cmake ninja-build, which this machine lacks; install them with
  sudo apt-get install cmake ninja-build"
check "a goal with no package" bench "" sudo 1 \
  "packages: no package is listed for 'bench' in tools/packages.txt"

exit $((failures > 0))
