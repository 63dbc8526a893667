#!/usr/bin/env bash
# `make run FILE=...` hands the path to the tool as it stands: blanks, tabs, quotes, $,
# *, ; and # stay part of it, and make expands nothing in it. `make run ARGS=...` passes
# options too.
# Usage: tests/make_run_test.sh SOURCE_DIR BUILD_DIR (a build that holds ifo-report)
set -euo pipefail
source_dir=$1
build_dir=$2
sample=$source_dir/tests/authored/pal_16x9/VTS_01_0.IFO
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A make that runs this test must not hand its flags or its job server down.
make_run() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -s -C "$source_dir" run RELEASE_DIR="$build_dir" "$@"
}

failures=0
# check WHAT STATUS STDOUT-FILE STDERR -- ARGS: make run ARGS exits with STATUS, prints
# STDOUT-FILE's bytes, and its standard error starts with the lines of STDERR.
check() {
  local what=$1 status=$2 stdout_file=$3 stderr=$4
  shift 5
  local got_status=0 lines
  make_run "$@" >"$work/out" 2>"$work/err" || got_status=$?
  lines=$(printf '%s' "$stderr" | grep -c '' || true)
  if [[ $got_status != "$status" ]] || ! cmp -s "$work/out" "$stdout_file" ||
    [[ $(head -n "$lines" "$work/err") != "$stderr" ]] ||
    { [[ -z $stderr ]] && [[ -s $work/err ]]; }; then
    echo "FAILED: $what: status $got_status (expected $status); standard error:"
    cat "$work/err"
    cmp "$work/out" "$stdout_file" || true
    failures=$((failures + 1))
  fi
}

"$build_dir/ifo-report" "$sample" >"$work/sample.out"
: >"$work/empty"

check "no FILE: the bundled sample" 0 "$work/sample.out" "" --
for name in 'My DVD' $'a\ttab' "it's \"quoted\"" '$HOME and $(false)' '*;true' 'a\b#c'; do
  mkdir -p "$work/$name"
  cp "$sample" "$work/$name/VTS_01_0.IFO"
  check "FILE in a folder named $name" 0 "$work/sample.out" "" -- FILE="$work/$name/VTS_01_0.IFO"
done
# ARGS passes options and sources as the shell splits them.
"$build_dir/ifo-report" --title 1 "$source_dir/tests/authored/two_titlesets" >"$work/title.out"
check "ARGS with an option" 0 "$work/title.out" "" -- \
  ARGS="--title 1 '$source_dir/tests/authored/two_titlesets'"
check "ARGS refused as the tool refuses it" 2 "$work/empty" \
  "ifo-report: unknown option '--bogus'" -- ARGS="--bogus x"
# The tool's status 255 comes back as make's 2, after the tool's own lines.
missing="$work/No Such DVD/\$HOME/VTS_01_0.IFO"
check "a missing FILE, named as given" 2 "$work/empty" \
  "error opening file $missing.
ifo-report: $missing: No such file or directory" -- FILE="$missing"

[[ $failures -eq 0 ]]
