#!/usr/bin/env bash
# Installs every Debian package that building, running and testing vesk needs.
# Idempotent: it asks apt only when something is missing.
#   setup.sh          what the build, the program and the test suite need
#   setup.sh --fuzz   that, and the compiler and libFuzzer of the fuzz
#                     configuration (scripts/fuzz.sh)
set -euo pipefail

packages=(
  cmake ninja-build g++
  libbdd-dev libboost-dev
  bison flex
  libgtest-dev libbenchmark-dev
  graphviz
  spin
)
if [ "${1:-}" = --fuzz ]; then
  packages+=(clang libfuzzer-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
