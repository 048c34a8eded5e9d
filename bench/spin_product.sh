#!/usr/bin/env bash
# Spin's exhaustive search of one counter product, the one that the fast
# checks explore in bench_ec_families:
#   bench/spin_product.sh GENERATOR N K wrap|saturate PROPERTY
# GENERATOR is the counters_promela program of a benchmark build
# (build-bench/bin/counters_promela).  It writes the counters in Promela and
# the library's never claim of the translation of the negated property;
# spin -a makes the verifier, compiled with -O2 -DNOREDUCE (no partial
# order reduction: the fast checks have none) and -DMEMLIM=16384 (MiB:
# the default 2 GiB is short of the largest size), and run as
#   ./pan -a -wW -mM
# with a hash table of 2^W slots, W the bits of the expected state count
# plus one, and the default depth bound of 10000 steps, raised to twice the
# expected state count plus 10000 when pan says it was too small (Spin
# counts the claim's and the system's move as two steps).  Exhaustive
# storage: no bitstate hashing, no hash compaction.
#
# Prints one line of key=value pairs: stored, matched, transitions (product
# transitions: stored + matched - 1, pan counting the initial state as
# reached), errors (1: acceptance cycle found, the search stopped there),
# seconds (pan's search time), pan_mib (pan's "total actual memory usage"),
# peak_kib (the process's peak resident size, /usr/bin/time), depth, w, m.
set -euo pipefail
[ $# -eq 5 ] || {
  echo "usage: $0 GENERATOR N K wrap|saturate PROPERTY" >&2
  exit 2
}
generator=$(realpath "$1")
n=$2 k=$3 mode=$4 property=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$generator" "$n" "$k" "$mode" "$property" > model.pml
spin -a model.pml > spin.log 2>&1 || { cat spin.log >&2; exit 1; }
cc -O2 -DNOREDUCE -DMEMLIM=16384 -w -o pan pan.c 2> cc.log \
  || { cat cc.log >&2; exit 1; }

# K^N * (1 + 1/K), the response product's size; the others are smaller.
expected=$(( k ** n + k ** (n - 1) ))
w=1
while (( (1 << w) < expected )); do w=$((w + 1)); done
w=$((w + 1))
m=10000
run() {
  /usr/bin/time -f '%M' -o time.txt ./pan -a -w"$w" -m"$m" > pan.log 2>&1 || true
}
run
if grep -q 'max search depth too small' pan.log; then
  m=$((2 * expected + 10000))
  run
fi

value() {  # value REGEX: the first number of the line matching REGEX
  grep -E "$1" pan.log | head -1 | grep -oE '[0-9]+(\.[0-9]+)?(e[+-]?[0-9]+)?' \
    | head -1
}
stored=$(value 'states, stored')
matched=$(value 'states, matched')
errors=$(grep -oE 'errors: [0-9]+' pan.log | grep -oE '[0-9]+')
depth=$(grep -oE 'depth reached [0-9]+' pan.log | grep -oE '[0-9]+')
seconds=$(value 'pan: elapsed time')
pan_mib=$(value 'total actual memory usage')
[ -n "$stored" ] && [ -n "$errors" ] || { cat pan.log >&2; exit 1; }
# pan writes large counts as 1.1e+06: print them as integers.
int() { awk -v x="$1" 'BEGIN { printf "%.0f", x }'; }
printf 'stored=%s matched=%s transitions=%s errors=%s seconds=%s pan_mib=%s peak_kib=%s depth=%s w=%s m=%s\n' \
  "$(int "$stored")" "$(int "$matched")" \
  "$(int "$(awk -v s="$stored" -v t="$matched" 'BEGIN { print s + t - 1 }')")" \
  "$errors" "$seconds" "$pan_mib" "$(cat time.txt)" "$depth" "$w" "$m"
