#!/usr/bin/env bash
# Configures and builds one configuration: build.sh DIR [SANITIZER] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
san=${1:-}; [ $# -gt 0 ] && shift
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_SANITIZER="$san" "$@"
fi
cmake --build "$dir" -j "$(nproc)"
