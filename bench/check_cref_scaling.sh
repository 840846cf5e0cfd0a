#!/usr/bin/env bash
# Times `quillstone check` over crefs of growing size, to show how it scales: a cref of
# N dotted names, and a chain of N classes, each derived from the one before, whose
# comments name a member of the root and their base. Prints wall time and peak resident
# memory of each run; doubling N should about double the dotted case and at most
# quadruple the chain (each lookup walks the chain once).
#
#   bash bench/check_cref_scaling.sh [N...]      (default 1000 2000 4000 8000)
#
# QUILLSTONE names another build (default build/bin/quillstone). Needs GNU time
# (/usr/bin/time) and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 2000 4000 8000)
[ -x /usr/bin/time ] || { echo "check_cref_scaling.sh: needs GNU time (/usr/bin/time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk '/<Sources>/ { print "  <Sources><Source>App.dpr</Source></Sources>"; skip = 1; next }
     /<\/Sources>/ { skip = 0; next }
     !skip' "$root/examples/sample/Sample.qsproj" >"$work/Crefs.qsproj"
printf "program App;\nuses U in 'U.pas';\nbegin\nend.\n" >"$work/App.dpr"

# Writes U.pas for case $1 (dotted or chain) of size $2.
write_unit() {
  python3 - "$1" "$2" >"$work/U.pas" <<'EOF'
import sys
case, n = sys.argv[1], int(sys.argv[2])
print("unit U;\ninterface\ntype")
if case == "dotted":
    print('  /// <summary><see cref="%s"/></summary>' % ".".join(["Seg"] * n))
    print("  TFoo = class\n  end;")
else:
    print("  T0 = class\n    procedure Foo;\n  end;")
    for i in range(1, n):
        print('  /// <summary><see cref="Foo"/> <see cref="T%d"/></summary>' % (i - 1))
        print("  T%d = class(T%d)\n  end;" % (i, i - 1))
print("implementation")
if case != "dotted":
    print("procedure T0.Foo; begin end;")
print("end.")
EOF
}

printf '%-8s %8s %10s %12s\n' case N wall_s peak_rss_kb
for case in dotted chain; do
  for n in "${sizes[@]}"; do
    write_unit "$case" "$n"
    status=0
    (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/time" "$exe" check -q --manifest-path Crefs.qsproj \
      >/dev/null 2>"$work/err") || status=$?
    # The dotted cref names nothing: one problem, status 1. The chain has none.
    if [ "$status" -gt 1 ]; then
      tail -n 5 "$work/err" >&2
      exit 1
    fi
    read -r wall rss < <(tail -n 1 "$work/time")
    printf '%-8s %8s %10s %12s\n' "$case" "$n" "$wall" "$rss"
  done
done
