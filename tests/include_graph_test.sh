#!/usr/bin/env bash
# The include-graph check on small trees of its own: tests/include_graph_test.sh SCRIPT
#
# A clean tree passes; a cycle of two headers, a model header including a printer, a
# decoder reaching a printer through another header, and a model file including a report
# printer each fail, the fault named. The handle of an information file
# (report/ifo_main.hpp) is not a printer.
set -uo pipefail

script=${1:?usage: tests/include_graph_test.sh SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# tree NAME FILE=INCLUDES...: a tree of src/ files, each including the headers listed
# (comma-separated) after its name.
tree() {
  local root=$work/$1
  shift
  mkdir -p "$root"
  local spec file includes name
  for spec in "$@"; do
    file=${spec%%=*}
    includes=${spec#*=}
    mkdir -p "$root/$(dirname "$file")"
    : >"$root/$file"
    if [[ $spec == *=* && -n $includes ]]; then
      IFS=, read -ra names <<<"$includes"
      for name in "${names[@]}"; do
        printf '#include "%s"\n' "$name" >>"$root/$file"
      done
    fi
  done
  # Every header named exists, so that the script counts it as the project's.
  for spec in "$@"; do
    includes=${spec#*=}
    [[ $spec == *=* && -n $includes ]] || continue
    IFS=, read -ra names <<<"$includes"
    for name in "${names[@]}"; do
      mkdir -p "$root/$(dirname "$name")"
      [[ -f $root/$name ]] || : >"$root/$name"
    done
  done
}

# expect NAME STATUS TEXT: the script on tree NAME exits STATUS and prints TEXT.
expect() {
  local output status
  output=$(python3 "$script" "$work/$1" 2>&1)
  status=$?
  if [[ $status -ne $2 || $output != *"$3"* ]]; then
    echo "$1: exit $status, wanted $2 with \"$3\"; printed:"
    echo "$output"
    failed=1
  fi
}

tree clean model/a.hpp=io/b.hpp,report/ifo_main.hpp print/p.hpp=model/a.hpp \
  print/p.cpp=print/p.hpp,report/pgc.hpp
expect clean 0 "no cycle"

tree cycle model/a.hpp=model/b.hpp model/b.hpp=model/a.hpp
expect cycle 1 "include cycle: "

tree printer model/a.hpp=print/p.hpp
expect printer 1 "model/a.hpp includes the printer print/p.hpp"

tree through decode/d.hpp=io/o.hpp io/o.hpp=print/p.hpp
expect through 1 "decode/d.hpp includes the printer print/p.hpp (through io/o.hpp)"

tree report model/m.cpp=report/ifo_main.hpp,report/pgc.hpp
expect report 1 "model/m.cpp includes the printer report/pgc.hpp"

exit $failed
