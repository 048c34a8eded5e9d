#!/usr/bin/env bash
# Sets everything up, builds the optimised program and runs it.
#   scripts/run.sh                      translates examples/bounded_response.txt
#   scripts/run.sh [options] FILE       runs build/bin/vesk with these arguments
# The Graphviz text goes to dot_output.gv beside the input file (and to
# standard output); "-tiga -U..." writes mtlsynthesis.q and completed_BA.gv in
# the repository's root instead.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Only the program is needed here, not the test suite.
if ! log=$( { [ -f build/build.ninja ] ||
              cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
                    -DVESK_SANITIZER=; } 2>&1 &&
            cmake --build build --target vesk_program 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  set -- examples/bounded_response.txt
fi
exec build/bin/vesk "$@"
