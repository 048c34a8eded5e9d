#!/usr/bin/env bash
# Runs one fuzz target: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   TARGET: parse, rewrite, translate or driver (see fuzz/targets.hh)
# Installs clang and libFuzzer when missing, builds the fuzz configuration
# (AddressSanitizer and UndefinedBehaviorSanitizer) in build-fuzz, and
# fuzzes from the seeds of fuzz/corpus.  New inputs go to
# build-fuzz/corpus/TARGET, inputs that show a fault to
# build-fuzz/findings/TARGET/; copy one to fuzz/regressions/TARGET/ to
# keep it in the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
case $target in
  parse|rewrite|translate) seeds=fuzz/corpus/formulas ;;
  driver) seeds=fuzz/corpus/driver ;;
  *) echo "$0: no fuzz target $target (parse, rewrite, translate, driver)" >&2
     exit 2 ;;
esac
./scripts/setup.sh --fuzz
./scripts/build.sh build-fuzz fuzz
mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
# The leak checker keeps the BDD package's own allocations quiet.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Absolute paths: the targets that write files change the working
# directory.
root=$PWD
exec "$root/build-fuzz/bin/fuzz_$target" \
  -max_total_time="$seconds" -timeout=20 -max_len=512 -rss_limit_mb=4096 \
  -dict="$root/fuzz/formulas.dict" -print_final_stats=1 \
  -artifact_prefix="$root/build-fuzz/findings/$target/" \
  "$@" "$root/build-fuzz/corpus/$target" "$root/$seeds"
