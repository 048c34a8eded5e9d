#!/usr/bin/env bash
# Whole-program timings and peak resident memory on the scalable families,
# for one or more builds of the program side by side (for instance the
# program before and after a change, measured in the same run):
#   bench/program_families.sh PROGRAM [PROGRAM...]
# Prints one line per family, size and mode: the seconds and the maximum
# resident size (KiB) of each program, as /usr/bin/time reports them.
# A run is cut after 60 seconds ("timeout").
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [PROGRAM...]" >&2; exit 2; }
programs=()
for p in "$@"; do programs+=("$(realpath "$p")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

join() {  # join N SEPARATOR PATTERN: PATTERN with @ replaced by 0..N-1
  local n=$1 sep=$2 pat=$3 s='' i
  for ((i = 0; i < n; ++i)); do
    s+="${s:+$sep}${pat//@/$i}"
  done
  printf '%s' "$s"
}
until_chain() {
  local n=$1 f="p$1" i
  for ((i = n - 1; i >= 1; --i)); do f="p$i U ($f)"; done
  printf '%s' "$f"
}
nested() {  # nested N PREFIX CORE
  local f=$3 i
  for ((i = 0; i < $1; ++i)); do f="$2$f"; done
  printf '%s' "$f"
}

measure() {  # measure NAME N MODE-ARGS... -- FORMULA
  local name=$1 n=$2; shift 2
  local args=()
  while [ "$1" != "--" ]; do args+=("$1"); shift; done
  shift
  printf '%s\n' "$1" > f.txt
  local line
  line=$(printf '%-28s %5s %-10s' "$name" "$n" "${args[*]:-default}")
  for p in "${programs[@]}"; do
    if /usr/bin/time -f '%e %M' -o t.txt timeout 60 "$p" "${args[@]}" f.txt \
         > /dev/null 2> /dev/null; then
      read -r s kb < t.txt
      line+=$(printf ' | %8.2f s %8d KiB' "$s" "$kb")
    else
      line+=$(printf ' | %21s' timeout)
    fi
  done
  printf '%s\n' "$line"
}

for n in 8 12 16 18 20; do
  measure until_chain "$n" -- "$(until_chain "$n")"
done
for n in 1500 3000; do
  measure conjunction "$n" -- "$(join "$n" ' & ' 'a@')"
  measure disjunction "$n" -- "$(join "$n" ' | ' 'a@')"
done
for n in 5 7; do
  measure responses "$n" -- "$(join "$n" ' & ' 'G(p@ -> F q@)')"
  measure responses "$n" -DS -- "$(join "$n" ' & ' 'G(p@ -> F q@)')"
  measure responses "$n" -under -- "$(join "$n" ' & ' 'G(p@ -> F q@)')"
done
for n in 4 6; do
  measure bounded_responses "$n" -- "$(join "$n" ' & ' 'G(p@ -> <>[<=5] q@)')"
  measure bounded_responses "$n" -DS -- \
    "$(join "$n" ' & ' 'G(p@ -> <>[<=5] q@)')"
  measure bounded_responses "$n" -under -- \
    "$(join "$n" ' & ' 'G(p@ -> <>[<=5] q@)')"
done
for n in 10 14; do
  measure infinitely_often "$n" -- "$(join "$n" ' & ' 'G F p@')"
  measure infinitely_often "$n" -DS -- "$(join "$n" ' & ' 'G F p@')"
done
for n in 16 20 24; do
  measure nested_eventually "$n" -tiga -Uz -- "$(nested "$n" 'F ' a)"
done
for n in 6 8; do
  measure nested_infinitely_often "$n" -- "$(nested "$n" 'G F ' a)"
done
