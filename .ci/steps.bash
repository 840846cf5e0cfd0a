# Timed steps for the CI scripts: `run_step NAME COMMAND...` runs the command as one step
# and records its wall time, the CPU time (user + sys) of the processes it waited for and
# the compiler-cache hits and misses it caused; `print_step_table` prints one table of all
# steps so far (it runs at exit too, so a failing run still shows where its time went).
# Source it; it keeps its records in the QS_STEP_* arrays of the sourcing shell.

QS_STEP_NAMES=() QS_STEP_WALL=() QS_STEP_CPU=() QS_STEP_HITS=() QS_STEP_MISSES=() QS_STEP_STATUS=()
QS_STEPS_START=$(date +%s%N)

# The CPU time (user + sys, in milliseconds) of the children in a file of `times` output:
# its last line, "0m1.234s 0m0.567s", is the children's user and sys.
_qs_times_ms() {
  tail -n 1 "$1" | awk '{
    ms = 0
    for (i = 1; i <= NF; i++) { split($i, p, "m"); sub("s", "", p[2]); ms += (p[1] * 60 + p[2]) * 1000 }
    printf "%d", ms }'
}

# Sets QS_CPU_MS to the CPU time of the waited-for children of this shell. `times` must
# run in this shell itself: a subshell (a pipe, a command substitution) has no children
# of its own.
_qs_children_cpu_ms() {
  local file
  file=$(mktemp)
  times >"$file"
  QS_CPU_MS=$(_qs_times_ms "$file")
  rm -f "$file"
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

# _qs_record NAME WALL_MS CPU_MS HITS MISSES STATUS: one row of the table ("-" where unknown).
_qs_record() {
  QS_STEP_NAMES+=("$1") QS_STEP_WALL+=("$2") QS_STEP_CPU+=("$3")
  QS_STEP_HITS+=("$4") QS_STEP_MISSES+=("$5") QS_STEP_STATUS+=("$6")
}

run_step() {
  local name=$1
  shift
  printf '\n== %s\n' "$name"
  local wall0 cpu0 hits0 misses0 status=0
  wall0=$(date +%s%N)
  _qs_children_cpu_ms
  cpu0=$QS_CPU_MS
  read -r hits0 misses0 < <(_qs_ccache_counts)
  "$@" || status=$?
  local wall1 cpu1 hits1 misses1
  wall1=$(date +%s%N)
  _qs_children_cpu_ms
  cpu1=$QS_CPU_MS
  read -r hits1 misses1 < <(_qs_ccache_counts)
  _qs_record "$name" $(((wall1 - wall0) / 1000000)) $((cpu1 - cpu0)) $((hits1 - hits0)) \
    $((misses1 - misses0)) "$status"
  return "$status"
}

# run_steps_in_parallel JOBS ARG SCRIPT...: runs `bash SCRIPT ARG` for each script, JOBS at
# a time, as one step each (named after the script), and prints each one's output whole
# when all have ended. The cache counts of scripts that run side by side cannot be told
# apart: one more row, the whole group, holds them. Fails when any script fails.
run_steps_in_parallel() {
  local jobs=$1 arg=$2
  shift 2
  local dir script running=0 failed=0 i=0 names=()
  dir=$(mktemp -d)
  local wall0 hits0 misses0 hits1 misses1
  wall0=$(date +%s%N)
  read -r hits0 misses0 < <(_qs_ccache_counts)
  for script in "$@"; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    names+=("$(basename "$script" .sh)")
    (
      start=$(date +%s%N) status=0
      bash "$script" "$arg" >"$dir/$i.log" 2>&1 || status=$?
      end=$(date +%s%N)
      times >"$dir/$i.times"
      echo "$status $(((end - start) / 1000000))" >"$dir/$i.result"
    ) &
    running=$((running + 1)) i=$((i + 1))
  done
  wait
  read -r hits1 misses1 < <(_qs_ccache_counts)
  local status wall
  for i in "${!names[@]}"; do
    printf '\n== %s\n' "${names[i]}"
    cat "$dir/$i.log"
    read -r status wall <"$dir/$i.result"
    _qs_record "${names[i]}" "$wall" "$(_qs_times_ms "$dir/$i.times")" - - "$status"
    [ "$status" -eq 0 ] || failed=1
  done
  _qs_record "  (the $# above, $jobs at a time)" $((($(date +%s%N) - wall0) / 1000000)) - \
    $((hits1 - hits0)) $((misses1 - misses0)) "$failed"
  rm -rf "$dir"
  return "$failed"
}

# Milliseconds as seconds with one decimal; "-" stays.
_qs_s() {
  if [ "$1" = - ]; then echo -; else awk -v ms="$1" 'BEGIN { printf "%.1f", ms / 1000 }'; fi
}

print_step_table() {
  [ ${#QS_STEP_NAMES[@]} -gt 0 ] || return 0
  local i hits=0 misses=0 cpu=0 rate status
  printf '\n%-34s %9s %9s %7s %7s %5s  %s\n' step wall_s cpu_s hits misses hit% status
  for i in "${!QS_STEP_NAMES[@]}"; do
    rate=-
    if [ "${QS_STEP_HITS[i]}" != - ]; then
      hits=$((hits + QS_STEP_HITS[i])) misses=$((misses + QS_STEP_MISSES[i]))
      [ $((QS_STEP_HITS[i] + QS_STEP_MISSES[i])) -gt 0 ] &&
        rate=$((100 * QS_STEP_HITS[i] / (QS_STEP_HITS[i] + QS_STEP_MISSES[i])))
    fi
    [ "${QS_STEP_CPU[i]}" = - ] || cpu=$((cpu + QS_STEP_CPU[i]))
    status=ok
    [ "${QS_STEP_STATUS[i]}" -eq 0 ] || status="failed (${QS_STEP_STATUS[i]})"
    printf '%-34s %9s %9s %7s %7s %5s  %s\n' "${QS_STEP_NAMES[i]}" "$(_qs_s "${QS_STEP_WALL[i]}")" \
      "$(_qs_s "${QS_STEP_CPU[i]}")" "${QS_STEP_HITS[i]}" "${QS_STEP_MISSES[i]}" "$rate" "$status"
  done
  rate=-
  [ $((hits + misses)) -gt 0 ] && rate=$((100 * hits / (hits + misses)))
  printf '%-34s %9s %9s %7s %7s %5s\n' "all ($(nproc) cores)" \
    "$(_qs_s $((($(date +%s%N) - QS_STEPS_START) / 1000000)))" "$(_qs_s "$cpu")" "$hits" "$misses" "$rate"
  if command -v ccache >/dev/null; then
    printf '\nccache -s:\n'
    ccache -s | sed 's/^/  /'
  fi
}
