#!/usr/bin/python3
"""Renders every case of a case file with our engine (through template-jinja-probe) and
with python3-jinja2, and fails on the first byte that differs.

usage: differential_test.py PROBE CASES

A case file holds cases like this one; options after the name: "notrim" (block trimming
and left-stripping off), "chainable" (undefined mode), "crlf" (template line breaks
become CRLF), "keep" (keep the trailing line break), "error" (both engines must fail):

    ### loop-index chainable
    --- data
    {"items": [1, 2]}
    --- template page.txt
    {% for i in items %}{{ loop.index }}{% endfor %}

The first template of a case is the one rendered.
"""
import json
import os
import subprocess
import sys

try:
    import jinja2  # noqa: F401
except ImportError:
    print("skipped: /usr/bin/python3 has no jinja2 (apt-get install python3-jinja2)")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jinja_reference  # noqa: E402

KNOWN_OPTIONS = {"notrim", "chainable", "crlf", "keep", "error"}


def parse_cases(path):
    cases = []
    section = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        if line.startswith("### "):
            name, *options = line[4:].split()
            unknown = set(options) - KNOWN_OPTIONS
            if unknown:
                sys.exit(f"{path}:{number}: unknown options {sorted(unknown)}")
            cases.append({"name": name, "options": set(options), "data": [], "templates": []})
            section = None
        elif line.startswith("--- data"):
            section = cases[-1]["data"]
        elif line.startswith("--- template "):
            section = []
            cases[-1]["templates"].append((line[len("--- template "):].strip(), section))
        elif section is not None:
            section.append(line)
        elif line.strip() and not line.startswith("#"):
            sys.exit(f"{path}:{number}: text outside a case section")
    for c in cases:
        c["data"] = "\n".join(c["data"]).strip() or "{}"
        newline = "\r\n" if "crlf" in c["options"] else "\n"
        c["templates"] = [(name, newline.join(body)) for name, body in c["templates"]]
    return cases


def render_reference(case):
    opts = case["options"]
    env = jinja_reference.make_environment(
        dict(case["templates"]),
        trim="notrim" not in opts,
        undefined="chainable" if "chainable" in opts else "lenient",
        crlf="crlf" in opts,
        keep_trailing_newline="keep" in opts,
    )
    try:
        return {"ok": True, "output": env.get_template(case["templates"][0][0]).render(jinja_reference.load_data(case["data"]))}
    except Exception as e:  # a template error is a result here
        return {"ok": False, "error": f"{type(e).__name__}: {e}"}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    probe, case_file = sys.argv[1:]
    cases = parse_cases(case_file)
    names = [c["name"] for c in cases]
    if len(set(names)) != len(names):
        sys.exit("duplicate case names")
    request = {"cases": [{
        "name": c["name"],
        "templates": c["templates"],
        "data": json.loads(c["data"]),
        "undefined": "chainable" if "chainable" in c["options"] else "lenient",
        "trim": "notrim" not in c["options"],
        "keep_trailing_newline": "keep" in c["options"],
    } for c in cases]}
    run = subprocess.run([probe, "render-cases"], input=json.dumps(request).encode(), capture_output=True)
    if run.returncode != 0:
        sys.exit(f"probe failed ({run.returncode}): {run.stderr.decode(errors='replace')}")
    ours = json.loads(run.stdout)
    failures = 0
    for c in cases:
        mine, ref = ours[c["name"]], render_reference(c)
        want_error = "error" in c["options"]
        if want_error:
            if mine["ok"] or ref["ok"]:
                failures += 1
                print(f"FAIL {c['name']}: expected both to fail\n  ours:   {mine}\n  jinja2: {ref}")
        elif mine != ref:
            failures += 1
            print(f"FAIL {c['name']}\n  ours:   {mine!r}\n  jinja2: {ref!r}")
    print(f"{len(cases) - failures} of {len(cases)} cases agree with jinja2 {jinja2.__version__}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
