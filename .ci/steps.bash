# Timed steps for the CI scripts: `run_step NAME COMMAND...` runs the command as one step
# and records its wall time, the CPU time (user + sys) of the processes it waited for and
# the compiler-cache hits and misses it caused; `print_step_table` prints one table of all
# steps so far (it runs at exit too, so a failing run still shows where its time went).
# Source it; it keeps its records in the QS_STEP_* arrays of the sourcing shell.

QS_STEP_NAMES=() QS_STEP_WALL=() QS_STEP_CPU=() QS_STEP_HITS=() QS_STEP_MISSES=() QS_STEP_STATUS=()
QS_STEPS_START=$(date +%s%N)

# CPU seconds (user + sys, in milliseconds) of the waited-for children of this shell.
_qs_children_cpu_ms() {
  local line
  line=$(times | tail -n 1) # "0m1.234s 0m0.567s": children's user and sys
  awk -v t="$line" 'BEGIN {
    n = split(t, f, " "); ms = 0
    for (i = 1; i <= n; i++) { split(f[i], p, "m"); sub("s", "", p[2]); ms += (p[1] * 60 + p[2]) * 1000 }
    printf "%d", ms }'
}

# Cache hits and misses so far, as "HITS MISSES" (0 0 without ccache).
_qs_ccache_counts() {
  if ! command -v ccache >/dev/null; then
    echo "0 0"
    return
  fi
  ccache --print-stats 2>/dev/null | awk '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { h += $2 }
    $1 == "cache_miss" { m += $2 }
    END { printf "%d %d\n", h, m }'
}

run_step() {
  local name=$1
  shift
  printf '\n== %s\n' "$name"
  local wall0 cpu0 hits0 misses0 status=0
  wall0=$(date +%s%N)
  cpu0=$(_qs_children_cpu_ms)
  read -r hits0 misses0 < <(_qs_ccache_counts)
  "$@" || status=$?
  local wall1 cpu1 hits1 misses1
  wall1=$(date +%s%N)
  cpu1=$(_qs_children_cpu_ms)
  read -r hits1 misses1 < <(_qs_ccache_counts)
  QS_STEP_NAMES+=("$name")
  QS_STEP_WALL+=($(((wall1 - wall0) / 1000000)))
  QS_STEP_CPU+=($((cpu1 - cpu0)))
  QS_STEP_HITS+=($((hits1 - hits0)))
  QS_STEP_MISSES+=($((misses1 - misses0)))
  QS_STEP_STATUS+=("$status")
  return "$status"
}

_qs_s() { awk -v ms="$1" 'BEGIN { printf "%.1f", ms / 1000 }'; }

print_step_table() {
  [ ${#QS_STEP_NAMES[@]} -gt 0 ] || return 0
  local i hits=0 misses=0 wall=0 cpu=0 rate
  printf '\n%-28s %9s %9s %7s %7s %6s  %s\n' step wall_s cpu_s hits misses hit% status
  for i in "${!QS_STEP_NAMES[@]}"; do
    rate=-
    [ $((QS_STEP_HITS[i] + QS_STEP_MISSES[i])) -gt 0 ] &&
      rate=$((100 * QS_STEP_HITS[i] / (QS_STEP_HITS[i] + QS_STEP_MISSES[i])))
    printf '%-28s %9.1f %9.1f %7d %7d %6s  %s\n' "${QS_STEP_NAMES[i]}" \
      "$(_qs_s "${QS_STEP_WALL[i]}")" "$(_qs_s "${QS_STEP_CPU[i]}")" \
      "${QS_STEP_HITS[i]}" "${QS_STEP_MISSES[i]}" "$rate" \
      "$([ "${QS_STEP_STATUS[i]}" -eq 0 ] && echo ok || echo "failed (${QS_STEP_STATUS[i]})")"
    hits=$((hits + QS_STEP_HITS[i])) misses=$((misses + QS_STEP_MISSES[i]))
    cpu=$((cpu + QS_STEP_CPU[i]))
  done
  wall=$((($(date +%s%N) - QS_STEPS_START) / 1000000))
  rate=-
  [ $((hits + misses)) -gt 0 ] && rate=$((100 * hits / (hits + misses)))
  printf '%-28s %9.1f %9.1f %7d %7d %6s\n' "all ($(nproc) cores)" \
    "$(_qs_s "$wall")" "$(_qs_s "$cpu")" "$hits" "$misses" "$rate"
  if command -v ccache >/dev/null; then
    printf '\nccache -s:\n'
    ccache -s | sed 's/^/  /'
  fi
}
