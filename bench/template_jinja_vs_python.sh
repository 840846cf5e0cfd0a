#!/usr/bin/env bash
# Renders the Jinja benchmark inputs (a 200-block reference page and a 10,000-node
# "toc.js") with our engine and with python3-jinja2 in the same run, checks that both
# give the same bytes, and prints µs per render and the ratio.
#
# usage: bench/template_jinja_vs_python.sh [BUILD_DIR] [ROUNDS]   (default build, 20)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-20}"
probe="$build/bin/template-jinja-probe"
[ -x "$probe" ] || { echo "error: $probe not found; build the target template-jinja-probe" >&2; exit 1; }
/usr/bin/python3 -c 'import jinja2' 2>/dev/null || { echo "error: /usr/bin/python3 has no jinja2 (apt-get install python3-jinja2)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$probe" bench-inputs "$work"
ours="$("$probe" time "$work" "$rounds")"

python_times="$(/usr/bin/python3 - "$work" "$rounds" "$root/lib/template-jinja/tests" <<'PY'
import sys, time
work, rounds, harness = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, harness)
import jinja_reference as ref

def read(name):
    with open(f"{work}/{name}", encoding="utf-8", newline="") as f:
        return f.read()

def timed(env, name, data):
    t = env.get_template(name)
    t.render(data)  # warm up
    start = time.perf_counter()
    for _ in range(rounds):
        out = t.render(data)
    return (time.perf_counter() - start) / rounds * 1e6, out

page_env = ref.make_environment({n: read(n) for n in ("layout.html", "blocks.html.jinja")}, trim=True, undefined="chainable")
toc_env = ref.make_environment({"toc.js": read("toc.js")}, trim=True, crlf=True)
page_us, page_out = timed(page_env, "layout.html", ref.load_data(read("page.json")))
toc_us, toc_out = timed(toc_env, "toc.js", ref.load_data(read("toc.json")))
for kind, out in (("page", page_out), ("toc", toc_out)):
    if out != read(f"{kind}.cpp.out"):
        print(f"mismatch {kind}")
print(f"page_us {page_us:.1f}\ntoc_us {toc_us:.1f}")
PY
)"

if grep -q mismatch <<<"$python_times"; then
  echo "error: the engines disagree on: $(grep mismatch <<<"$python_times" | tr '\n' ' ')" >&2
  exit 1
fi
value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$2"; }
printf '%-28s %12s %12s %8s\n' "render" "ours (µs)" "jinja2 (µs)" "ratio"
for kind in page toc; do
  a="$(value ${kind}_us "$ours")"
  b="$(value ${kind}_us "$python_times")"
  label=$([ "$kind" = page ] && echo "reference page, 200 blocks" || echo "toc.js, 10,000 nodes")
  printf '%-28s %12s %12s %7.1fx\n' "$label" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print b / a }')"
done
