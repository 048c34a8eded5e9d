#!/usr/bin/env bash
# Configures and builds one configuration: build.sh DIR [SANITIZER] [extra cmake args...]
# SANITIZER: empty, address, thread or fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
san=${1:-}; [ $# -gt 0 ] && shift
# The fuzz configuration is clang's (libFuzzer), without the test suite.
extra=()
if [ "$san" = fuzz ]; then
  extra=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVESK_BUILD_TESTS=OFF)
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_SANITIZER="$san" \
    "${extra[@]}" "$@"
fi
cmake --build "$dir" -j "$(nproc)"
