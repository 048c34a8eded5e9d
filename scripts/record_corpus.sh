#!/usr/bin/env bash
# Records the program's outputs on the corpus that tests/driver/corpus_test.cc
# compares against (tests/data/corpus/digests.txt).
#   scripts/record_corpus.sh PROGRAM [DUMP_DIR]
# PROGRAM is the vesk binary to record with: record with a build that is
# known to be right (for instance one made from an older commit in a
# directory of its own), never with the build under test.  With DUMP_DIR,
# the full record of every run (status, masked standard output, standard
# error, files written) is also written there, one file per formula and
# mode, so that two programs can be compared with diff -r.
# The test executable that drives the runs is built in build/ (optimised);
# BUILD_DIR in the environment chooses another configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 PROGRAM [DUMP_DIR]" >&2
  exit 2
fi
program=$(realpath "$1")
[ -x "$program" ] || { echo "$0: $1 is not an executable" >&2; exit 2; }
build=${BUILD_DIR:-build}
[ -f "$build/build.ninja" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_SANITIZER=
cmake --build "$build" --target test_driver
env=(VESK_CORPUS_PROGRAM="$program"
     VESK_CORPUS_RECORD="$PWD/tests/data/corpus/digests.txt")
if [ $# -eq 2 ]; then
  mkdir -p "$2"
  env+=(VESK_CORPUS_DUMP="$(realpath "$2")")
fi
env "${env[@]}" "$build/bin/test_driver" --gtest_filter='corpus.record'
