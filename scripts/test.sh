#!/usr/bin/env bash
# Sets everything up, builds the sanitizer configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build-asan address
# The corpus of recorded outputs (tests/driver/corpus_test.cc) takes hours
# with the sanitizer build's program: the optimised program runs it
# instead, and the sanitizer build checks a sample with its own program.
[ -f build/build.ninja ] ||
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_SANITIZER=
cmake --build build -j "$(nproc)" --target vesk_program

# The installed package: the optimised build, installed into a temporary
# prefix, must serve a project that says find_package(vesk) and links
# vesk::vesk (scripts/consumer parses, translates and draws a formula).
# Each step is quiet unless it fails.
quiet() {
  local log
  if ! log=$("$@" 2>&1); then
    printf '%s\n' "$log" >&2
    echo "$0: the installed package failed at: $*" >&2
    return 1
  fi
}
consumer=$(mktemp -d)
trap 'rm -rf "$consumer"' EXIT
quiet cmake --install build --prefix "$consumer/prefix"
quiet cmake -S scripts/consumer -B "$consumer/build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$consumer/prefix"
quiet cmake --build "$consumer/build"
quiet "$consumer/build/vesk_consumer"
export VESK_CORPUS_PROGRAM=${VESK_CORPUS_PROGRAM:-$PWD/build/bin/vesk}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

# The threaded code runs once more under ThreadSanitizer.  Only the test
# executables that exercise threads are built there (test_<dir> for the test
# directory <dir>, slashes as underscores), and ctest runs the cases whose
# label (their directory) matches tsan_labels; the executables that are
# not built there carry no label, so ctest leaves them out, and a label
# that matches nothing fails the stage instead of passing it empty.
# The fast automata with the pools of product states that the worker
# threads share, the lock-free layer, four threads checking one fast
# product with swarm orders, and the parallel check's workers and policies
# (on fewer random automata than in the sanitizer build).
tsan_targets=(test_fasttgba test_fasttgbaalgos_ec_concur
              test_fasttgbaalgos_ec_opt_threads test_fasttgbaalgos_ec_concurec)
tsan_labels='^(fasttgba|fasttgbaalgos/ec/(concur(ec)?|opt/threads))$'
if [ "${#tsan_targets[@]}" -gt 0 ]; then
  [ -f build-tsan/build.ninja ] ||
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_SANITIZER=thread
  cmake --build build-tsan -j "$(nproc)" --target "${tsan_targets[@]}"
  VESK_CONCUREC_ROUNDS=${VESK_CONCUREC_ROUNDS:-3} \
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
    ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" \
      --no-tests=error -L "$tsan_labels"
fi
