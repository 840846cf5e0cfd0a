#!/usr/bin/env bash
# `quillstone check` over the six spring4d packages (Delphi 11, Win32), through the
# documentation project kept in the tests (quillstone/src/cli/tests/corpus/Spring4D.qsproj,
# whose sources name ../shared/corpus relative to the repository). The check must run to
# its end: exit status 0, or 1 with the closing "N errors found." line; a crash, a hang or
# any other error fails. $1 is the corpus folder; when it is not the one beside the
# repository, a copy of the project naming $1 is checked. QUILLSTONE names another build.
set -euo pipefail
corpus=$(cd "${1:?usage: check.sh CORPUS_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${QUILLSTONE:-$root/build/bin/quillstone}
[ -x "$exe" ] || { echo "check.sh: $exe is not built" >&2; exit 1; }
exe=$(realpath "$exe")

project=$root/quillstone/src/cli/tests/corpus/Spring4D.qsproj
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$corpus" != "$(cd "$root/.." && pwd)/shared/corpus" ]; then
  sed "s#<Source>[.\\\\]*shared\\\\corpus\\\\#<Source>$corpus/#" "$project" >"$work/Spring4D.qsproj"
  project=$work/Spring4D.qsproj
fi

status=0
start=$(date +%s%N)
timeout 1200 "$exe" check -q --manifest-path "$project" >"$work/out" 2>"$work/err" || status=$?
end=$(date +%s%N)
problems=$(grep -c '^Warning: Bad XML documentation comment' "$work/err" || true)
case "$status" in
  0) ;;
  1)
    if ! tail -n 1 "$work/err" | grep -qE '^Error: [0-9]+ errors found\.$'; then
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
printf 'check of spring4d: status %s, %s documentation problems, %s ms\n' "$status" "$problems" "$(((end - start) / 1000000))"
echo "check corpus check passed"
