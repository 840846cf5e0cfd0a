#!/usr/bin/env bash
# `quillstone check` over the six spring4d packages (Delphi 11, Win32), through the
# documentation project kept in the tests (quillstone/src/cli/tests/corpus/Spring4D.qsproj,
# whose sources name ../shared/corpus relative to the repository). The check must run to
# its end and find exactly the problems the corpus has today: exit status 1, the closing
# "N errors found." line and the documentation warnings with the counts below. A crash, a
# hang, another status or another count fails, so a change that stops reporting problems
# (or reports new ones) shows here; when the change is meant, update the figures. $1 is
# the corpus folder; when it is not the one beside the repository, a copy of the project
# naming $1 is checked. QUILLSTONE names another build.
set -euo pipefail

# What the check of the corpus gives today.
expected_status=1
expected_errors=21       # N of the closing "Error: N errors found." line
expected_doc_problems=21 # "Warning: Bad XML documentation comment" lines

corpus=$(cd "${1:?usage: check.sh CORPUS_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${QUILLSTONE:-$root/build/bin/quillstone}
[ -x "$exe" ] || { echo "check.sh: $exe is not built" >&2; exit 1; }
exe=$(realpath "$exe")

source "$root/.ci/corpus-checks/spring4d_project.bash"
use_spring4d_project "$root" "$corpus"

status=0
start=$(date +%s%N)
timeout 1200 "$exe" check -q --manifest-path "$project" >"$work/out" 2>"$work/err" || status=$?
end=$(date +%s%N)
problems=$(grep -c '^Warning: Bad XML documentation comment' "$work/err" || true)
errors=$(tail -n 1 "$work/err" | sed -nE 's/^Error: ([0-9]+) errors? found\.$/\1/p')
case "$status" in
  0 | 1)
    if [ "$status" -eq 1 ] && [ -z "$errors" ]; then
      tail -n 20 "$work/err"
      echo "check.sh: quillstone check failed before its end" >&2
      exit 1
    fi
    ;;
  *)
    tail -n 20 "$work/err"
    echo "check.sh: quillstone check ended with status $status" >&2
    exit 1
    ;;
esac
printf 'check of spring4d: status %s, %s errors, %s documentation problems, %s ms\n' \
  "$status" "${errors:-0}" "$problems" "$(((end - start) / 1000000))"
fail=0
expect() { # what, found, expected
  if [ "$2" != "$3" ]; then
    echo "check.sh: $1 is $2, expected $3 (update the figures at the top of this script if the change is meant)" >&2
    fail=1
  fi
}
expect "the exit status" "$status" "$expected_status"
expect "the count of the closing line" "${errors:-none}" "$expected_errors"
expect "the number of documentation warnings" "$problems" "$expected_doc_problems"
[ "$fail" -eq 0 ] || exit 1
echo "check corpus check passed"
