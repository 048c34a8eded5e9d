#!/usr/bin/env bash
# The fast emptiness checks beside Spin on the same products, in one run:
#   bench/spin_comparison.sh [--quick] [BUILD_DIR]
# BUILD_DIR (default build-bench) is configured with the benchmarks on and
# its two programs built when missing.  Every measurement runs in a process
# of its own (its peak resident size is its own); runs longer than
# VESK_BENCH_TIMEOUT seconds (default 60) are cut and shown as "cut", and so
# are parallel runs whose check takes longer than twice the same policy's
# check at 1 thread (the process gets that plus its time to build and drop
# the family, 5 s at least): that misses every goal by far already.
#
# Families (bench/fast_families.hh): counters_{wrap,saturate}_PROPERTY_NxK
# (N counters over 0..K-1 times the automaton of the negated PROPERTY),
# layered_1e6 (many small components), giant_1e5 and giant_1e6 (one random
# strongly connected component, no accepting cycle), giant_1e6_rare (the
# same with one accepting transition).
#
# Figures:
# - states/s: states entered (Spin: stored) over the search's own time
#   (Spin: pan's elapsed time; vesk: the wall-clock time of check() alone,
#   without building or destroying the check).
# - B/state: the process's peak resident size (/usr/bin/time) over the
#   states, for Spin and vesk alike; "pan" also gives pan's own "total
#   actual memory usage" over its states.  The counter products are made
#   on the fly on both sides, so the peak is the search's.
# - delta: peak resident size minus the resident size just before the
#   search (bench_ec_families' delta_MiB); the parallel memory ratio 8 vs 1
#   thread is that of the deltas, since the explicit families hold their
#   automaton before the search.
# - parallel states/s: the states of the work (what opt_dijkstra_ec
#   entered on the same family) over the wall-clock time of the check.
#
# On the counter products Spin and the sequential checks run in turn,
# VESK_BENCH_ROUNDS times (default 3), each round one place further along
# their list, and each figure is the median of its rounds: on a shared
# machine one run of either side may be off by half.  The thread counts of
# a parallel policy take turns in the same way.
# - per round: the ratio of two runs of the same round (Spin's time over
#   the check's; the check's time at 1 thread over that at 8), as the
#   median of the rounds and their range.  The host's slow spells last
#   minutes and take both runs of a round alike, where the medians of the
#   two sides may come from different spells; the goals are judged on
#   these, the ratio of the medians being printed beside them.
#
# --quick: the two 1.1 M products with the response property, the
# many-component and giant families, the sequential checks and the two
# policies FULL_DIJKSTRA_EC and FULL_TARJAN_EC.  Without it: also MIXED_EC,
# the violated and recurrence properties, the 11 M product, and every
# policy that decides emptiness at 1, 2, 4 and 8 threads on one family of
# each kind.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
if [ "${1:-}" = --quick ]; then quick=1; shift; fi
build=${1:-build-bench}
timeout_s=${VESK_BENCH_TIMEOUT:-60}
rounds=${VESK_BENCH_ROUNDS:-3}
run_timeout=$timeout_s

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVESK_SANITIZER= -DVESK_BUILD_BENCHMARKS=ON > /dev/null
fi
nice cmake --build "$build" -j3 --target bench_ec_families counters_promela \
  > /dev/null
bench=$(realpath "$build/bin/bench_ec_families")
generator=$(realpath "$build/bin/counters_promela")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "machine: $(nproc) cores; load at start:$(uptime | sed 's/.*load average://')"
echo

# --- measurements -----------------------------------------------------

# vesk NAME: runs the benchmark NAME alone; sets v_ok, v_seconds (the
# check's), v_process_seconds (the process's, with building the family),
# v_states, v_transitions, v_delta_mib, v_peak_kib, v_nonempty.
vesk() {
  local json="$work/out.json"
  v_ok=0
  if /usr/bin/time -f '%M %e' -o "$work/time.txt" \
       timeout --foreground "$run_timeout" \
       "$bench" --benchmark_filter="^$1/iterations" \
       --benchmark_format=json > "$json" 2> /dev/null \
     && grep -q '"real_time"' "$json"; then
    v_ok=1
    field() { grep -oE "\"$1\": [^,]+" "$json" | head -1 | sed 's/.*: //'; }
    v_seconds=$(awk -v ms="$(field real_time)" 'BEGIN { print ms / 1000 }')
    v_states=$(field states)
    v_transitions=$(field transitions)
    v_delta_mib=$(field delta_MiB)
    v_nonempty=$(calc '%.0f' "$(field nonempty)")
    read -r v_peak_kib v_process_seconds < "$work/time.txt"
  fi
}

# spin N K MODE PROPERTY: sets s_stored, s_transitions, s_errors, s_seconds,
# s_pan_mib, s_peak_kib.
spin_run() {
  local line
  line=$(bench/spin_product.sh "$generator" "$@")
  for kv in $line; do
    eval "s_${kv%%=*}=${kv#*=}"
  done
}

calc() { awk "BEGIN { printf \"$1\", $2 }"; }

# median VALUE...: the median of the values.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# paired "A..." "B...": the ratios A_r / B_r of the values of the same
# round r (the lists in round order), as "median min max".
paired() {
  paste -d ' ' <(printf '%s\n' $1) <(printf '%s\n' $2) \
    | awk 'NF == 2 && $2 > 0 { print $1 / $2 }' | sort -g \
    | awk '{ v[NR] = $1 }
      END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.2f %.2f %.2f\n", m, v[1], v[NR] }'
}

# --- tables -----------------------------------------------------------

goals="$work/goals.txt"
: > "$goals"
declare -A work_states

# counters FAMILY N K MODE PROPERTY CHECKS...: Spin and the sequential
# checks on one counter product.
counters() {
  local family=$1 n=$2 k=$3 mode=$4 property=$5; shift 5
  echo "== $family: $n counters over 0..$((k - 1)), $mode, property $property (medians of $rounds rounds)"
  # Spin and every check, round after round; the counts are the same in
  # every round, the times and peaks are taken as medians.
  local -A c_seconds=() c_peaks=() c_cut=() c_states=() c_transitions=() \
    c_nonempty=()
  local spin_seconds=() spin_peaks=() r c i
  # Each round starts one place further along Spin and the checks: the
  # run right after Spin's compile and search was up to a third slower,
  # and a fixed order gave that to the same check in every round.
  local order=(Spin "$@")
  for ((r = 1; r <= rounds; ++r)); do
    for ((i = 0; i < ${#order[@]}; ++i)); do
      c=${order[(i + r - 1) % ${#order[@]}]}
      if [ "$c" = Spin ]; then
        spin_run "$n" "$k" "$mode" "$property"
        spin_seconds+=("$s_seconds"); spin_peaks+=("$s_peak_kib")
        continue
      fi
      [ -n "${c_cut[$c]:-}" ] && continue
      vesk "$family/seq/$c"
      if [ "$v_ok" = 0 ]; then c_cut[$c]=1; continue; fi
      c_seconds[$c]+=" $v_seconds"; c_peaks[$c]+=" $v_peak_kib"
      c_states[$c]=$v_states; c_transitions[$c]=$v_transitions
      c_nonempty[$c]=$v_nonempty
    done
  done
  s_seconds=$(median "${spin_seconds[@]}")
  s_peak_kib=$(median "${spin_peaks[@]}")
  local spin_rate spin_bps
  spin_rate=$(calc '%.0f' "$s_stored / $s_seconds")
  spin_bps=$(calc '%.0f' "$s_peak_kib * 1024 / $s_stored")
  printf '  Spin: %s states, %s transitions, %s, %.2f s, %s states/s, %s B/state (pan: %s B/state)\n' \
    "$s_stored" "$s_transitions" \
    "$([ "$s_errors" = 0 ] && echo empty || echo 'cycle found')" \
    "$s_seconds" "$spin_rate" "$spin_bps" \
    "$(calc '%.0f' "$s_pan_mib * 1048576 / $s_stored")"
  printf '  %-16s %-9s %9s %10s %-5s %9s %6s %-17s %8s %6s\n' check answer \
    states transitions same states/s xSpin 'per round' B/state xSpin
  local c
  for c in "$@"; do
    if [ -n "${c_cut[$c]:-}" ]; then
      printf '  %-16s cut after %s s\n' "$c" "$timeout_s"
      echo "seq   $family $c: cut (>= ${timeout_s} s)" >> "$goals"
      continue
    fi
    # shellcheck disable=SC2086
    v_seconds=$(median ${c_seconds[$c]})
    # shellcheck disable=SC2086
    v_peak_kib=$(median ${c_peaks[$c]})
    v_states=${c_states[$c]} v_transitions=${c_transitions[$c]}
    v_nonempty=${c_nonempty[$c]}
    local rate bps same answer xs xb
    rate=$(calc '%.0f' "$v_states / $v_seconds")
    bps=$(calc '%.0f' "$v_peak_kib * 1024 / $v_states")
    answer=$([ "$v_nonempty" = 0 ] && echo empty || echo cycle)
    # Counts agree only when both searches went through the whole product.
    same='-'
    if [ "$s_errors" = 0 ] && [ "$v_nonempty" = 0 ]; then
      same=no
      if [ "$(calc '%.0f' "$v_states")" = "$s_stored" ] \
           && { [ "$(calc '%.0f' "$v_transitions")" = "$s_transitions" ] \
                || [ "$(calc '%.0f' "$v_transitions")" = 0 ]; }; then
        same=yes
      fi
      [ "$c" = opt_dijkstra_ec ] \
        && work_states[$family]=$(calc '%.0f' "$v_states")
    fi
    xs=$(calc '%.2f' "$rate / $spin_rate")
    xb=$(calc '%.2f' "$bps / $spin_bps")
    # The same states in every round: the rate ratio of a round is Spin's
    # time over the check's.
    local pr
    read -r -a pr < <(paired "${spin_seconds[*]}" "${c_seconds[$c]}")
    printf '  %-16s %-9s %9.0f %10.0f %-5s %9s %6s %-17s %8s %6s\n' "$c" \
      "$answer" "$v_states" "$v_transitions" "$same" "$rate" "$xs" \
      "${pr[0]} (${pr[1]}-${pr[2]})" "$bps" "$xb"
    echo "seq   $family $c: states/s ${pr[0]} x Spin per round (${pr[1]}-${pr[2]}; of the medians $xs) (goal >= 0.7) $(calc '%s' "(${pr[0]} >= 0.7) ? \"ok\" : \"MISSED\""); B/state $xb x Spin (goal <= 1.5) $(calc '%s' "($xb <= 1.5) ? \"ok\" : \"MISSED\"")" >> "$goals"
  done
  echo
}

# explicit FAMILY CHECKS...: the sequential checks on an explicit family.
explicit() {
  local family=$1; shift
  echo "== $family"
  printf '  %-16s %-9s %9s %9s %8s\n' check answer states states/s 'delta B/st'
  local c
  for c in "$@"; do
    vesk "$family/seq/$c"
    if [ "$v_ok" = 0 ]; then
      printf '  %-16s cut after %s s\n' "$c" "$timeout_s"
      continue
    fi
    [ "$c" = opt_dijkstra_ec ] && [ "$v_nonempty" = 0 ] \
      && work_states[$family]=$(calc '%.0f' "$v_states")
    printf '  %-16s %-9s %9.0f %9s %8s\n' "$c" \
      "$([ "$v_nonempty" = 0 ] && echo empty || echo cycle)" "$v_states" \
      "$(calc '%.0f' "$v_states / $v_seconds")" \
      "$(calc '%.0f' "$v_delta_mib * 1048576 / $v_states")"
  done
  echo
}

# parallel FAMILY KIND POLICY...: each policy at 1, 2, 4 and 8 threads;
# KIND is "splits" or "giant" (which goal applies).
parallel() {
  local family=$1 kind=$2; shift 2
  local states=${work_states[$family]:-0}
  echo "== $family: parallel check (work: $states states, $kind; medians of $rounds rounds)"
  printf '  %-24s %-30s %-34s %7s %-17s %7s\n' policy 'seconds at 1 2 4 8' \
    'states/s of the work at 1 2 4 8' 'x at 8' 'per round' 'mem 8/1'
  local p
  for p in "$@"; do
    # Every thread count in turn, round after round; a count cut once is
    # cut, and a cut at 1 thread ends the policy.
    local -A p_seconds=() p_deltas=() p_cut=() p_absent=()
    local t1_first='' overhead=0 n r
    for n in 1 2 4 8; do
      # The single-thread decompositions run at one thread only, the
      # asynchronous ones need more threads than consumers.
      "$bench" --benchmark_list_tests \
        --benchmark_filter="^$family/par/$p/$n/" 2> /dev/null | grep -q . \
        || p_absent[$n]=1
    done
    # Each round starts one count further along, as the sequential checks
    # do; the first starts at 1 thread, whose time bounds the others.
    local counts=(1 2 4 8) i
    for ((r = 1; r <= rounds; ++r)); do
      for ((i = 0; i < 4; ++i)); do
        n=${counts[(i + r - 1) % 4]}
        [ -n "${p_absent[$n]:-}${p_cut[$n]:-}${p_cut[1]:-}" ] && continue
        run_timeout=$timeout_s
        if [ -n "$t1_first" ]; then
          run_timeout=$(calc '%.0f' "$t1_first * 2 + $overhead + 1")
          (( run_timeout < 5 )) && run_timeout=5
          (( run_timeout > timeout_s )) && run_timeout=$timeout_s
        fi
        vesk "$family/par/$p/$n"
        if [ "$v_ok" = 0 ]; then
          p_cut[$n]=$(calc '%.2f' "$run_timeout - $overhead")
          continue
        fi
        p_seconds[$n]+=" $v_seconds"; p_deltas[$n]+=" $v_delta_mib"
        if [ "$n" = 1 ] && [ -z "$t1_first" ]; then
          t1_first=$v_seconds
          overhead=$(calc '%.2f' "$v_process_seconds - $v_seconds")
        fi
      done
    done
    run_timeout=$timeout_s
    local secs='' rates='' t1='' t8='' d1='' d8='' cut8=''
    for n in 1 2 4 8; do
      if [ -n "${p_absent[$n]:-}" ]; then
        secs+=$(printf '%7s' '-'); rates+=$(printf '%9s' '-'); continue
      fi
      if [ -n "${p_cut[$n]:-}" ] || [ -z "${p_seconds[$n]:-}" ]; then
        secs+=$(printf '%7s' cut); rates+=$(printf '%9s' cut)
        [ "$n" = 8 ] && cut8=${p_cut[8]:-}
        continue
      fi
      local sec delta
      # shellcheck disable=SC2086
      sec=$(median ${p_seconds[$n]})
      # shellcheck disable=SC2086
      delta=$(median ${p_deltas[$n]})
      secs+=$(printf '%7.2f' "$sec")
      rates+=$(printf '%9s' "$([ "$states" = 0 ] && echo '?' || calc '%.0f' "$states / $sec")")
      [ "$n" = 1 ] && { t1=$sec; d1=$delta; }
      [ "$n" = 8 ] && { t8=$sec; d8=$delta; }
    done
    local speedup='-' mem='-' pr=(- - -) round='-'
    if [ -n "$t1" ] && [ -n "$t8" ]; then
      speedup=$(calc '%.2f' "$t1 / $t8")
      mem=$(calc '%.2f' "($d8 > 0 ? $d8 : 0.001) / ($d1 > 0 ? $d1 : 0.001)")
      # The speed-up of each round, 1 and 8 threads having run in it.
      read -r -a pr < <(paired "${p_seconds[1]}" "${p_seconds[8]}")
      round="${pr[0]} (${pr[1]}-${pr[2]})"
    elif [ -n "$t1" ] && [ -n "$cut8" ]; then
      speedup="<$(calc '%.2f' "$t1 / $cut8")"
    fi
    printf '  %-24s %-30s %-34s %7s %-17s %7s\n' "$p" "$secs" "$rates" \
      "$speedup" "$round" "$mem"
    if [ "$speedup" != - ]; then
      local least ok=MISSED judged=$speedup
      if [ "$kind" = splits ]; then least=4; else least=0.83; fi
      if [[ $speedup != '<'* ]]; then
        judged=${pr[0]}
        ok=$(calc '%s' "($judged >= $least) ? \"ok\" : \"MISSED\"")
      fi
      echo "par   $family $p: speed-up at 8 threads $judged per round (${pr[1]}-${pr[2]}; of the medians $speedup) (goal >= $least) $ok; memory 8/1 $mem (goal <= 2) $([ "$mem" = - ] && echo - || calc '%s' "($mem <= 2) ? \"ok\" : \"MISSED\"")" >> "$goals"
    fi
  done
  echo
}

seq_checks=(opt_dijkstra_ec opt_tarjan_ec unioncheck opt_ndfs)
headline=(FULL_DIJKSTRA_EC FULL_TARJAN_EC)
[ "$quick" = 1 ] || headline+=(MIXED_EC)
every=()
while read -r name; do every+=("$name"); done < <(
  "$bench" --benchmark_list_tests --benchmark_filter='^layered_1e6/par/' \
    | sed 's|^layered_1e6/par/||; s|/.*||' | awk '!seen[$0]++')

counters counters_wrap_response_6x10 6 10 wrap response "${seq_checks[@]}"
counters counters_saturate_response_6x10 6 10 saturate response \
  "${seq_checks[@]}"
explicit layered_1e6 "${seq_checks[@]}"
explicit giant_1e6 "${seq_checks[@]}"
if [ "$quick" = 0 ]; then
  for property in response_violated recurrence; do
    for mode in wrap saturate; do
      counters "counters_${mode}_${property}_6x10" 6 10 "$mode" "$property" \
        "${seq_checks[@]}"
    done
  done
  counters counters_saturate_response_7x10 7 10 saturate response \
    opt_dijkstra_ec
  counters counters_wrap_response_5x10 5 10 wrap response opt_dijkstra_ec
  explicit giant_1e6_rare "${seq_checks[@]}"
  explicit giant_1e5 opt_dijkstra_ec
fi

parallel counters_wrap_response_6x10 giant "${headline[@]}"
parallel counters_saturate_response_6x10 splits "${headline[@]}"
parallel layered_1e6 splits "${headline[@]}"
parallel giant_1e6 giant "${headline[@]}"
if [ "$quick" = 0 ]; then
  parallel counters_saturate_response_7x10 splits FULL_DIJKSTRA_EC
  rest=()
  for p in "${every[@]}"; do
    [[ " ${headline[*]} " == *" $p "* ]] || rest+=("$p")
  done
  parallel counters_wrap_response_5x10 giant "${every[@]}"
  parallel counters_saturate_response_6x10 splits "${rest[@]}"
  parallel layered_1e6 splits "${rest[@]}"
  parallel giant_1e5 giant "${every[@]}"
fi

echo "== goals (sequential: >= 0.7 x Spin's states/s, <= 1.5 x its B/state;"
echo "   parallel: >= 4 x at 8 threads where the work splits, >= 1/1.2 where"
echo "   one giant component holds it, memory at 8 threads <= 2 x at 1)"
cat "$goals"
echo
echo "load at end:$(uptime | sed 's/.*load average://')"
