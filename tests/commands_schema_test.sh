#!/bin/bash
# The JSON of the command listing of each test disc, validated against its schema with a
# real validator. Usage: commands_schema_test.sh COMMANDS_JSON SCHEMA DISC...
# (DISC: an authored fixture's name, menus:NAME for it with its menu VOBs, "problem" or
# "kinds"). Exits 77 (skipped) when Python's jsonschema is missing.
set -u
generator=$1
schema=$2
shift 2
python=/usr/bin/python3
if ! "$python" -c 'import jsonschema' 2>/dev/null; then
  echo "skipped: $python -m jsonschema is not installed (Debian python3-jsonschema)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for disc in "$@"; do
  if [ "$disc" = problem ] || [ "$disc" = kinds ]; then
    "$generator" "$disc" >"$work/$disc.json" || { echo "$disc: no listing"; status=1; continue; }
  elif [ "${disc#menus:}" != "$disc" ]; then
    "$generator" menus "${disc#menus:}" >"$work/$disc.json" || { echo "$disc: no listing"; status=1; continue; }
  else
    "$generator" authored "$disc" >"$work/$disc.json" || { echo "$disc: no listing"; status=1; continue; }
  fi
  if ! "$python" -m jsonschema -i "$work/$disc.json" "$schema" 2>&1; then
    echo "$disc: the listing does not match $schema"
    status=1
  fi
done
exit $status
