#!/usr/bin/env bash
# Makes sure the Debian packages that a goal needs are installed: tools/packages.sh GOAL
#
# GOAL is a goal named in tools/packages.txt (run, check). Prints nothing when every
# package is there. When some are missing: as root, installs them from Debian's archive
# (apt-get update, then apt-get install without recommends; its output goes to
# build/logs/packages.log) and prints one line; otherwise prints the command to run (with
# sudo, or su where sudo is missing) and fails. Without dpkg-query (not a Debian system)
# it checks nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

goal=${1:?usage: tools/packages.sh GOAL}
log=build/logs/packages.log

wanted=()
while read -r package goals; do
  [[ -z $package || $package == \#* ]] && continue
  for g in $goals; do
    if [[ $g == "$goal" ]]; then
      wanted+=("$package")
    fi
  done
done <tools/packages.txt
if [[ ${#wanted[@]} -eq 0 ]]; then
  echo "packages: no package is listed for '$goal' in tools/packages.txt" >&2
  exit 1
fi

# Elsewhere than on Debian the build's own errors name what is missing.
if ! command -v dpkg-query >/dev/null; then
  exit 0
fi

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  if [[ $status != installed ]]; then
    missing+=("$package")
  fi
done
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  pronoun=them
  if [[ ${#missing[@]} -eq 1 ]]; then
    pronoun=it
  fi
  echo "packages: $goal needs ${missing[*]}, which this machine lacks; install $pronoun with"
  # A Debian installed with a root password has no sudo; su asks for that password.
  if command -v sudo >/dev/null; then
    echo "  sudo apt-get install ${missing[*]}"
  else
    echo "  su -c 'apt-get install ${missing[*]}'"
  fi
  exit 1
fi

mkdir -p "$(dirname "$log")"
echo "packages: installing ${missing[*]} from Debian's archive (log: $log)"
if ! { apt-get update && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"; } </dev/null >"$log" 2>&1; then
  echo "packages: FAILED: apt-get could not install ${missing[*]}; the end of $log:"
  tail -n 20 "$log" | cut -c 1-300 | sed 's/^/  /'
  exit 1
fi
