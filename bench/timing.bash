# Shared by the timing scripts of bench/: sourced after `root`, `corpus` and `runs` are
# set. Makes $work (removed on exit) holding Spring4D.qsproj, the tests' documentation
# project with its sources pointed at $corpus, and defines `timed`, `median`, `bench`,
# `accept_zero`, `last_wall` and `fpdoc_inputs`.
#
#   bench "quillstone check" accept_check "$exe" check -q --manifest-path "$work/Spring4D.qsproj"
#
# `bench [--prepare FN] NAME ACCEPT CMD...` runs CMD $runs times and prints the median wall
# time and peak RSS; ACCEPT is a function given the exit status (standard error is in
# $work/err) that says whether the run counts. FN, when given, runs before each run,
# outside the timed part (to empty an output folder, say). Needs GNU time
# (/usr/bin/time) for the memory figure; without it only wall times are shown.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s#<Source>[.\\\\]*shared\\\\corpus\\\\#<Source>$corpus/#" \
  "$root/quillstone/src/cli/tests/corpus/Spring4D.qsproj" >"$work/Spring4D.qsproj"

# One timed run: prints "wall_seconds peak_kib exit_status" (the wall to the millisecond,
# which the builds of under a second need) and leaves the CPU seconds (user and system)
# in $work/cpu; without GNU time the peak and the CPU seconds are "-".
timed() {
  local status=0 start end peak=- cpu=-
  start=$(date +%s%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%M %U %S' -o "$work/time" "$@" >/dev/null 2>"$work/err" || status=$?
  else
    "$@" >/dev/null 2>"$work/err" || status=$?
  fi
  end=$(date +%s%N)
  if [ -x /usr/bin/time ]; then
    read -r peak user system < <(tail -n 1 "$work/time")
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
  fi
  echo "$cpu" >"$work/cpu"
  echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }') $peak $status"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench() {
  local prepare=:
  if [ "$1" = --prepare ]; then
    prepare=$2
    shift 2
  fi
  local name=$1 accept=$2
  shift 2
  : >"$work/walls"
  : >"$work/rss"
  for _ in $(seq "$runs"); do
    "$prepare"
    read -r wall rss status < <(timed "$@")
    if ! "$accept" "$status"; then
      tail -n 5 "$work/err" >&2
      echo "$name: exit status $status" >&2
      return 1
    fi
    echo "$wall" >>"$work/walls"
    echo "$rss" >>"$work/rss"
  done
  local rss_text="peak RSS unknown (no /usr/bin/time)"
  [ -x /usr/bin/time ] && rss_text="peak RSS $(median <"$work/rss" | awk '{ printf "%.0f", $1 / 1024 }') MiB"
  printf '%-30s wall %6.2f s (median of %s)   %s\n' "$name" "$(median <"$work/walls")" "$runs" "$rss_text"
}

# An ACCEPT for `bench`: only exit status 0 counts.
accept_zero() { [ "$1" -eq 0 ]; }
# The median wall time of the last `bench` line.
last_wall() { median <"$work/walls"; }

# `fpdoc_inputs DIR` sets the array `inputs` to one fpdoc --input argument per .pas unit
# below DIR, in path order, each read in Delphi mode with DIR on the include path.
fpdoc_inputs() {
  inputs=()
  local unit
  while IFS= read -r unit; do
    inputs+=("--input=-Mdelphi -Fi$1 $unit")
  done < <(find "$1" -name '*.pas' | sort)
}
